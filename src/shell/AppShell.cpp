/*
 * Delays the hand-over of the navigator until the window has shown a frame, then passes it to the
 * context holder and the toasts. The pending flag merges requests made before that frame into one.
 */
#include "shell/AppShell.h"

#include "navigation/NavigationContextHolder.h"
#include "navigation/Navigator.h"
#include "shell/ToastService.h"

#include <QQuickWindow>

namespace varnelo {

AppShell::AppShell(NavigationContextHolder &contextHolder, ToastService &toasts, QObject *parent)
    : QObject(parent)
    , m_contextHolder(contextHolder)
    , m_toasts(toasts)
{ }

void AppShell::scheduleHandOver(QQuickWindow *window, Navigator *navigator)
{
    if (!window || m_handOverPending)
        return;
    m_handOverPending = true;
    // frameSwapped comes from the render thread; the queued call runs on ours.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, navigator] {
            // Cleared before the hand-over, so a request made during it can be scheduled again.
            m_handOverPending = false;
            handOver(navigator);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Asks for a frame, since an idle window might otherwise not swap one.
    window->update();
}

void AppShell::handOver(Navigator *navigator)
{
    if (!navigator || !navigator->topScreen())
        return;
    m_contextHolder.setNavigator(navigator);
    m_toasts.init(*navigator);
}

} // namespace varnelo
