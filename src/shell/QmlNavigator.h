#pragma once
// The Navigator over the QML shell (qml/shell/Main.qml): a StackView of screens, one snack
// bar at a time, one modal dialog at a time. Screens are QML files that only draw; their
// logic objects come from a factory and live exactly as long as their screen's item.
// Snack bar durations run on the Clock. The shell follows the navigator's signals and
// reports back the screens it creates and removes.

#include "core/Gate.h"
#include "navigation/Navigator.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <memory>
#include <vector>

namespace varnelo {

class Clock;
class ClockTimer;

class QmlNavigator : public QObject, public Navigator
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's navigator is handed to the shell")
    Q_PROPERTY(bool snackBarVisible READ snackBarVisible NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarTitle READ snackBarTitle NOTIFY snackBarChanged)
    Q_PROPERTY(QColor snackBarColor READ snackBarColor NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarActionLabel READ snackBarActionLabel NOTIFY snackBarChanged)
    Q_PROPERTY(bool dialogVisible READ dialogVisible NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY dialogChanged)
    Q_PROPERTY(QStringList dialogButtons READ dialogButtons NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogDismissible READ dialogDismissible NOTIFY dialogChanged)

public:
    // Makes the logic object of a new screen (nullptr for a screen that only draws).
    using ControllerFactory = std::function<QObject *(Screen, const QVariantMap &arguments, ScreenContext)>;

    explicit QmlNavigator(Clock &clock, QObject *parent = nullptr);
    ~QmlNavigator() override;

    void setControllerFactory(ControllerFactory factory) { m_factory = std::move(factory); }
    // The shell's window, which handles the signals below.
    void attach(QQuickWindow *window);

    static QUrl screenUrl(Screen screen);

    ScreenId push(Screen screen, QVariantMap arguments = {}) override;
    ScreenId replace(ScreenId target, Screen screen, QVariantMap arguments = {}) override;
    ScreenId clearAndPush(Screen screen, QVariantMap arguments = {}) override;
    bool pop() override;
    void popToFirst() override;
    bool isShown(ScreenId screen) const override;
    std::optional<ScreenId> topScreen() const override;
    int depth() const override { return int(m_stack.size()); }
    void showSnackBar(SnackBar snackBar) override;
    QCoro::Task<int> showDialog(DialogRequest dialog) override;
    void closeDialogs() override;

    // The logic object and the kind of a screen on the stack.
    QObject *controllerOf(ScreenId screen) const;
    std::optional<Screen> screenOf(ScreenId screen) const;

    bool snackBarVisible() const { return m_snackBar.has_value(); }
    QString snackBarText() const { return m_snackBar ? m_snackBar->text : QString(); }
    QString snackBarTitle() const { return m_snackBar ? m_snackBar->title : QString(); }
    QColor snackBarColor() const { return m_snackBar ? m_snackBar->background : QColor(); }
    QString snackBarActionLabel() const { return m_snackBar ? m_snackBar->actionLabel : QString(); }
    bool dialogVisible() const { return !m_dialogs.empty(); }
    QString dialogTitle() const { return m_dialogs.empty() ? QString() : m_dialogs.front().request.title; }
    QString dialogMessage() const { return m_dialogs.empty() ? QString() : m_dialogs.front().request.message; }
    QStringList dialogButtons() const { return m_dialogs.empty() ? QStringList() : m_dialogs.front().request.buttons; }
    bool dialogDismissible() const { return !m_dialogs.empty() && m_dialogs.front().request.dismissible; }

    // From the shell: the host item of a screen, made while a request below was handled, and
    // its removal from the stack.
    Q_INVOKABLE void screenCreated(quint64 screen, QQuickItem *host);
    Q_INVOKABLE void screenRemoved(quint64 screen);
    Q_INVOKABLE bool back() { return pop(); }
    // Loads pictures into the image cache once the next frame is on screen. The host of the
    // screen that asks holds them, so they leave the cache with it. Each picture is a map:
    // "source", "fillMode" and "cover" (true: decoded at the window's size).
    Q_INVOKABLE void precacheAfterNextFrame(QQuickItem *host, const QVariantList &pictures);
    Q_INVOKABLE void snackBarActionPressed();
    Q_INVOKABLE void dialogClosed(int button);

Q_SIGNALS:
    void topScreenChanged();
    void snackBarChanged();
    void dialogChanged();

    // To the shell, which handles each before the signal returns. A screen's host loads its
    // QML with the properties and reports itself with screenCreated().
    void pushRequested(const QUrl &screenUrl, const QVariantMap &properties, quint64 screen);
    void replaceRequested(QQuickItem *target, const QUrl &screenUrl, const QVariantMap &properties, quint64 screen);
    void clearAndPushRequested(const QUrl &screenUrl, const QVariantMap &properties, quint64 screen);
    void popRequested();
    void popToFirstRequested();
    // Pictures for host to load into the image cache, for the screens that show them later.
    void precacheRequested(QQuickItem *host, const QVariantList &pictures);

private:
    struct Entry
    {
        ScreenId id;
        Screen screen;
        QPointer<QObject> controller;
        QPointer<QQuickItem> item;
    };
    struct PendingDialog
    {
        DialogRequest request;
        Gate closed;
        std::shared_ptr<int> button; // -1 until a button is pressed
    };

    enum class StackChange { Push, Replace, ClearAndPush };
    ScreenId show(StackChange change, QQuickItem *target, Screen screen, const QVariantMap &arguments);
    const Entry *find(ScreenId screen) const;
    void showNextSnackBar();
    void hideSnackBar();

    Clock &m_clock;
    ControllerFactory m_factory;
    QPointer<QQuickWindow> m_window;
    // The host the shell reported while show() waited for it.
    std::optional<ScreenId> m_creating;
    QPointer<QQuickItem> m_created;
    std::vector<Entry> m_stack;
    ScreenId m_nextId = 1;

    std::deque<SnackBar> m_snackQueue;
    std::optional<SnackBar> m_snackBar;
    QPointer<ClockTimer> m_snackTimer;

    std::deque<PendingDialog> m_dialogs;
};

} // namespace varnelo
