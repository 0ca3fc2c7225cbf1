/*
 * Keeps the application's own record of the screen stack and drives the QML view to match it
 * through signals. push(), replace() and clearAndPush() all end in show(), which has the factory
 * build the controller, emits a request and expects the shell to answer with screenCreated()
 * before that emit returns. Removals change m_stack first and signal afterwards, so a later
 * screenRemoved() for the same id finds nothing. Snack bars and dialogs wait in two separate
 * queues: a timer or a press moves the first on, and a gate wakes the coroutine behind the second.
 */
#include "shell/QmlNavigator.h"

#include "core/Clock.h"

#include <QQmlEngine>
#include <algorithm>

namespace varnelo {

QmlNavigator::QmlNavigator(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

QmlNavigator::~QmlNavigator() = default;

void QmlNavigator::attach(QQuickWindow *window) { m_window = window; }

QUrl QmlNavigator::screenUrl(Screen screen)
{
    switch (screen) {
    case Screen::Welcome:
        return QUrl(QStringLiteral("qrc:/Varnelo/Shell/WelcomeScreen.qml"));
    case Screen::Login:
        return QUrl(QStringLiteral("qrc:/Varnelo/Shell/LoginScreen.qml"));
    case Screen::CourseList:
        return QUrl(QStringLiteral("qrc:/Varnelo/Catalogue/CourseListScreen.qml"));
    case Screen::Terms:
        return QUrl(QStringLiteral("qrc:/Varnelo/Shell/TermsScreen.qml"));
    case Screen::Privacy:
        return QUrl(QStringLiteral("qrc:/Varnelo/Shell/PrivacyScreen.qml"));
    case Screen::Lesson:
        return QUrl(QStringLiteral("qrc:/Varnelo/Lessons/LessonScreen.qml"));
    }
    return {};
}

const QmlNavigator::Entry *QmlNavigator::find(ScreenId screen) const
{
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [screen](const Entry &e) { return e.id == screen; });
    return it == m_stack.end() ? nullptr : &*it;
}

QObject *QmlNavigator::controllerOf(ScreenId screen) const
{
    const Entry *e = find(screen);
    return e ? e->controller.data() : nullptr;
}

std::optional<Screen> QmlNavigator::screenOf(ScreenId screen) const
{
    const Entry *e = find(screen);
    return e ? std::optional<Screen>(e->screen) : std::nullopt;
}

ScreenId QmlNavigator::show(StackChange change, QQuickItem *target, Screen screen, const QVariantMap &arguments)
{
    if (!m_window)
        throw NavigationError("the shell is not attached");
    // Ids are used up even when showing fails, so a stale id never matches a later screen.
    const ScreenId id = m_nextId++;
    QObject *controller = m_factory ? m_factory(screen, arguments, ScreenContext{this, id}) : nullptr;
    QVariantMap properties = arguments;
    if (controller) {
        // The screen's item owns it (below); QML must never collect it.
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
        properties.insert(QStringLiteral("controller"), QVariant::fromValue(controller));
    }

    // screenCreated() accepts a host only while this id is set, so the shell's handler has to run
    // directly inside the emit; a queued one would report too late and count as a failure.
    m_creating = id;
    m_created.clear();
    switch (change) {
    case StackChange::Push:
        Q_EMIT pushRequested(screenUrl(screen), properties, id);
        break;
    case StackChange::Replace:
        Q_EMIT replaceRequested(target, screenUrl(screen), properties, id);
        break;
    case StackChange::ClearAndPush:
        Q_EMIT clearAndPushRequested(screenUrl(screen), properties, id);
        break;
    }
    m_creating.reset();
    QQuickItem *host = m_created;
    m_created.clear();
    // No host means nothing will own the controller, so it is deleted here before the caller gets
    // the exception.
    if (!host) {
        delete controller;
        throw NavigationError(std::string("the shell could not show ") + screenName(screen).toStdString());
    }
    // From here the controller dies with its host, and the QPointers in the entry turn null rather
    // than dangle.
    if (controller)
        controller->setParent(host);
    m_stack.push_back(Entry{id, screen, controller, host});
    Q_EMIT topScreenChanged();
    return id;
}

void QmlNavigator::screenCreated(quint64 screen, QQuickItem *host)
{
    if (m_creating == screen)
        m_created = host;
}

ScreenId QmlNavigator::push(Screen screen, QVariantMap arguments)
{
    return show(StackChange::Push, nullptr, screen, arguments);
}

ScreenId QmlNavigator::replace(ScreenId target, Screen screen, QVariantMap arguments)
{
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [target](const Entry &e) { return e.id == target; });
    if (it == m_stack.end() || !it->item)
        throw NavigationError("the screen to replace is no longer shown");
    QQuickItem *targetItem = it->item;
    // The target goes together with the screens above it: with ids 1, 2, 3 on the stack, replacing
    // 2 removes 2 and 3 and leaves 1, 4 if the new screen gets id 4. The copy lets a failed show()
    // put them back.
    const std::vector<Entry> removed(it, m_stack.end());
    m_stack.erase(it, m_stack.end());
    try {
        return show(StackChange::Replace, targetItem, screen, arguments);
    } catch (...) {
        m_stack.insert(m_stack.end(), removed.begin(), removed.end());
        throw;
    }
}

ScreenId QmlNavigator::clearAndPush(Screen screen, QVariantMap arguments)
{
    const std::vector<Entry> removed = std::exchange(m_stack, {});
    try {
        return show(StackChange::ClearAndPush, nullptr, screen, arguments);
    } catch (...) {
        m_stack = removed;
        throw;
    }
}

bool QmlNavigator::pop()
{
    if (m_stack.size() <= 1 || !m_window)
        return false;
    m_stack.pop_back();
    Q_EMIT popRequested();
    Q_EMIT topScreenChanged();
    return true;
}

void QmlNavigator::popToFirst()
{
    if (m_stack.size() <= 1 || !m_window)
        return;
    m_stack.erase(m_stack.begin() + 1, m_stack.end());
    Q_EMIT popToFirstRequested();
    Q_EMIT topScreenChanged();
}

bool QmlNavigator::isShown(ScreenId screen) const { return find(screen) != nullptr; }

std::optional<ScreenId> QmlNavigator::topScreen() const
{
    if (m_stack.empty())
        return std::nullopt;
    return m_stack.back().id;
}

void QmlNavigator::screenRemoved(quint64 screen)
{
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [screen](const Entry &e) { return e.id == screen; });
    // Screens taken off by pop() or a replacement are already gone from m_stack, so
    // topScreenChanged() isn't emitted a second time for them.
    if (it == m_stack.end())
        return;
    m_stack.erase(it);
    Q_EMIT topScreenChanged();
}

void QmlNavigator::precacheAfterNextFrame(QQuickItem *host, const QVariantList &pictures)
{
    if (!m_window || !host)
        return;
    // frameSwapped comes from the render thread; the queued call runs on ours. A screen that
    // has gone by then loads nothing.
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this, host = QPointer<QQuickItem>(host), pictures] {
            if (host)
                Q_EMIT precacheRequested(host, pictures);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Asks for a frame, as an idle window may not swap one and the connection would wait.
    m_window->update();
}

// ---- snack bars ----

void QmlNavigator::showSnackBar(SnackBar snackBar)
{
    m_snackQueue.push_back(std::move(snackBar));
    if (!m_snackBar)
        showNextSnackBar();
}

void QmlNavigator::showNextSnackBar()
{
    if (m_snackQueue.empty())
        return;
    m_snackBar = std::move(m_snackQueue.front());
    m_snackQueue.pop_front();
    Q_EMIT snackBarChanged();
    m_snackTimer = m_clock.after(m_snackBar->durationMs, this, [this] {
        // With the pointer cleared hideSnackBar() skips stop() and deleteLater(), which are for a
        // bar closed before its time.
        m_snackTimer.clear();
        hideSnackBar();
    });
}

void QmlNavigator::hideSnackBar()
{
    if (m_snackTimer) {
        m_snackTimer->stop();
        m_snackTimer->deleteLater();
        m_snackTimer.clear();
    }
    m_snackBar.reset();
    Q_EMIT snackBarChanged();
    // When another bar waits, snackBarChanged() goes out twice: once with no bar, then with the
    // next one.
    showNextSnackBar();
}

void QmlNavigator::snackBarActionPressed()
{
    if (!m_snackBar)
        return;
    // Copied first, because hideSnackBar() drops this bar and may already put the next in its
    // place.
    auto action = m_snackBar->action;
    hideSnackBar();
    if (action)
        action();
}

// ---- dialogs ----

QCoro::Task<int> QmlNavigator::showDialog(DialogRequest dialog)
{
    // The button value is shared because the entry leaves m_dialogs before the coroutine reads the
    // result.
    PendingDialog pending{std::move(dialog), Gate(), std::make_shared<int>(-1)};
    Gate closed = pending.closed;
    const std::shared_ptr<int> button = pending.button;
    m_dialogs.push_back(std::move(pending));
    if (m_dialogs.size() == 1)
        Q_EMIT dialogChanged();
    co_await closed;
    co_return *button;
}

void QmlNavigator::dialogClosed(int button)
{
    if (m_dialogs.empty())
        return;
    // The result is stored and the next dialog brought forward before the gate opens, so the
    // waiting coroutine finds the pressed button.
    const PendingDialog closing = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    *closing.button = button;
    Q_EMIT dialogChanged();
    closing.closed.open();
}

void QmlNavigator::closeDialogs()
{
    // Emptying the queue first means a dialog requested while the gates open lands in the new
    // queue and is not closed with these.
    const std::deque<PendingDialog> closing = std::exchange(m_dialogs, {});
    if (!closing.empty())
        Q_EMIT dialogChanged();
    for (const PendingDialog &dialog : closing)
        dialog.closed.open(); // dismissed: the button stays -1
    // The screens' own pop-ups are children of their screen's item; hiding one closes it.
    for (const Entry &entry : m_stack) {
        if (!entry.item)
            continue;
        for (QObject *child : entry.item->findChildren<QObject *>()) {
            if (child->inherits("QQuickPopup") && child->property("visible").toBool())
                child->setProperty("visible", false);
        }
    }
}

} // namespace varnelo
