#pragma once
// The application object's own behaviour: keep-awake follows the lifecycle, and after each
// frame in which the shell is (re)built the navigator is handed to the services that reach
// the screens from outside.

#include "platform/Lifecycle.h"

#include <QObject>
#include <QPointer>

class QQuickWindow;

namespace varnelo {

class Navigator;
class NavigationContextHolder;
class SimpleWakelockManager;
class ToastService;

class AppShell : public QObject, public LifecycleObserver
{
    Q_OBJECT
public:
    AppShell(AppLifecycle &lifecycle, SimpleWakelockManager &wakelock, NavigationContextHolder &contextHolder,
             ToastService &toasts, QObject *parent = nullptr);
    ~AppShell() override;

    void didChangeAppLifecycleState(LifecycleState state) override;

    // Runs handOver once after the window's next frame.
    void scheduleHandOver(QQuickWindow *window, Navigator *navigator);
    // Stores the navigator for the forced logout, then initialises the toasts with it;
    // nothing while it shows no screen yet.
    void handOver(Navigator *navigator);

private:
    AppLifecycle &m_lifecycle;
    SimpleWakelockManager &m_wakelock;
    NavigationContextHolder &m_contextHolder;
    ToastService &m_toasts;
    bool m_handOverPending = false;
};

} // namespace varnelo
