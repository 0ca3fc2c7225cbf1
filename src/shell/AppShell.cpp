#include "shell/AppShell.h"

#include "core/Log.h"
#include "navigation/NavigationContextHolder.h"
#include "navigation/Navigator.h"
#include "shell/SimpleWakelockManager.h"
#include "shell/ToastService.h"

#include <QQuickWindow>

namespace varnelo {

AppShell::AppShell(AppLifecycle &lifecycle, SimpleWakelockManager &wakelock, NavigationContextHolder &contextHolder,
                   ToastService &toasts, QObject *parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_wakelock(wakelock)
    , m_contextHolder(contextHolder)
    , m_toasts(toasts)
{
    m_lifecycle.addObserver(this);
}

AppShell::~AppShell() { m_lifecycle.removeObserver(this); }

void AppShell::didChangeAppLifecycleState(LifecycleState state)
{
    // Not awaited: the manager swallows its own failures.
    if (state == LifecycleState::Resumed) {
        m_wakelock.enable();
        Log::line(QStringLiteral("🔆 App resumed - Wakelock enabled"));
    } else {
        m_wakelock.disable();
        Log::line(QStringLiteral("🌙 App paused/closed - Wakelock disabled"));
    }
}

void AppShell::scheduleHandOver(QQuickWindow *window, Navigator *navigator)
{
    if (!window || m_handOverPending)
        return;
    m_handOverPending = true;
    // frameSwapped comes from the render thread; the queued call runs on ours.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, navigator] {
            m_handOverPending = false;
            handOver(navigator);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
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
