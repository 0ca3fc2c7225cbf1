#pragma once
// The application's lifecycle (resumed, inactive, hidden, paused, detached), and the
// observers that follow it. Qt's application states are mapped onto it; closing the window
// ends in "detached".

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class QGuiApplication;
class QWindow;

namespace varnelo {

enum class LifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

QString lifecycleStateName(LifecycleState state);
LifecycleState lifecycleStateFromQt(Qt::ApplicationState state);

class LifecycleObserver
{
public:
    virtual ~LifecycleObserver() = default;
    virtual void didChangeAppLifecycleState(LifecycleState state) = 0;
};

// The one source of lifecycle changes. Each addObserver call is a registration of its own:
// an observer registered twice hears every change twice.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void addObserver(LifecycleObserver *observer);
    // Removes one registration of the observer (none when it has none).
    void removeObserver(LifecycleObserver *observer);
    int registrationCount(const LifecycleObserver *observer) const;

    // Delivers a change to every registration, in registration order. Repeats of the
    // current state are dropped.
    void notify(LifecycleState state);
    std::optional<LifecycleState> current() const { return m_current; }

    // Follows the application's state changes, and reports "detached" when it is about to quit.
    void follow(QGuiApplication *app);
    // Follows the main window too: minimised or hidden, the application is in the background.
    // On X11 the application itself is then only inactive, as when another window has the focus.
    void followWindow(QWindow *window);

private:
    std::vector<LifecycleObserver *> m_observers;
    std::optional<LifecycleState> m_current;
};

} // namespace varnelo
