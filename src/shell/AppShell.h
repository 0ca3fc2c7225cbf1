#pragma once
// The application object's own behaviour: after each frame in which the shell is (re)built the
// navigator is handed to the services that reach the screens from outside. Keep-awake follows the
// lifecycle in KeepAwakeController.

#include <QObject>
#include <QPointer>

class QQuickWindow;

namespace varnelo {

class Navigator;
class NavigationContextHolder;
class ToastService;

class AppShell : public QObject
{
    Q_OBJECT
public:
    AppShell(NavigationContextHolder &contextHolder, ToastService &toasts, QObject *parent = nullptr);

    // Runs handOver once after the window's next frame.
    void scheduleHandOver(QQuickWindow *window, Navigator *navigator);
    // Stores the navigator for the forced logout, then initialises the toasts with it;
    // nothing while it shows no screen yet.
    void handOver(Navigator *navigator);

private:
    NavigationContextHolder &m_contextHolder;
    ToastService &m_toasts;
    bool m_handOverPending = false;
};

} // namespace varnelo
