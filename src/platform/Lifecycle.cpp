/*
 * Turns Qt's application and window signals into one stream of lifecycle states and passes each
 * change to the registered observers. Both follow functions feed notify, which drops repeats, so
 * application and window may report the same change without observers hearing it twice.
 */
#include "platform/Lifecycle.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

namespace varnelo {

QString lifecycleStateName(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Resumed:
        return QStringLiteral("resumed");
    case LifecycleState::Inactive:
        return QStringLiteral("inactive");
    case LifecycleState::Hidden:
        return QStringLiteral("hidden");
    case LifecycleState::Paused:
        return QStringLiteral("paused");
    case LifecycleState::Detached:
        return QStringLiteral("detached");
    }
    return QStringLiteral("unknown");
}

LifecycleState lifecycleStateFromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return LifecycleState::Resumed;
    case Qt::ApplicationInactive:
        // On the desktop a window without the focus is inactive.
        return LifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::Paused;
    }
    // Reached only by a value outside the cases above.
    return LifecycleState::Inactive;
}

void AppLifecycle::addObserver(LifecycleObserver *observer) { m_observers.push_back(observer); }

void AppLifecycle::removeObserver(LifecycleObserver *observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

int AppLifecycle::registrationCount(const LifecycleObserver *observer) const
{
    return int(std::count(m_observers.begin(), m_observers.end(), observer));
}

void AppLifecycle::notify(LifecycleState state)
{
    // m_current starts empty, so the first state is delivered whatever it is.
    if (m_current == state)
        return;
    // Set before the loop, so observers already read the new state from current(), and a nested
    // notify of the same state returns at once.
    m_current = state;
    // Observers may register or leave while they are told; tell the registrations of the
    // moment, skipping those that have left meanwhile.
    const auto snapshot = m_observers;
    std::vector<LifecycleObserver *> told;
    // An entry is told only while its observer has more registrations left than calls received.
    // Registered twice, an observer is called at counts 2 against 0; if it then removes one, 1
    // against 1 skips the second entry. One that left entirely gives 0 against 0, so its pointer
    // is never dereferenced.
    for (LifecycleObserver *observer : snapshot) {
        const auto alreadyTold = std::count(told.begin(), told.end(), observer);
        if (registrationCount(observer) <= alreadyTold)
            continue;
        told.push_back(observer);
        observer->didChangeAppLifecycleState(state);
    }
}

void AppLifecycle::follow(QGuiApplication *app)
{
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { notify(lifecycleStateFromQt(state)); });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { notify(LifecycleState::Detached); });
}

void AppLifecycle::followWindow(QWindow *window)
{
    // A window that becomes visible matters only when leaving Hidden; Qt's application state then
    // tells whether that means resumed or inactive. Other visibility changes, such as maximising,
    // are ignored.
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
            notify(LifecycleState::Hidden);
        else if (m_current == LifecycleState::Hidden)
            notify(lifecycleStateFromQt(QGuiApplication::applicationState()));
    });
}

} // namespace varnelo
