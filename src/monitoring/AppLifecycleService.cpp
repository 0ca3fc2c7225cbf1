/*
 * Writes a log line for each lifecycle change and a further one when a pause lasts. The lifecycle
 * calls in through didChangeAppLifecycleState once initialize has registered this object. A pause
 * starts a timer on the Clock, a resume or dispose cancels it, and the last state is kept so that
 * the next line can name both sides of the change.
 */
#include "monitoring/AppLifecycleService.h"

#include "core/Clock.h"
#include "core/LogChannels.h"

namespace varnelo {

AppLifecycleService::AppLifecycleService(AppLifecycle &lifecycle, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_clock(clock)
{ }

AppLifecycleService::~AppLifecycleService()
{
    // Initialize may have run more than once, so registrations are taken back until none is left;
    // one left over would have the lifecycle call a destroyed object.
    while (m_lifecycle.registrationCount(this) > 0)
        m_lifecycle.removeObserver(this);
}

void AppLifecycleService::initialize() { m_lifecycle.addObserver(this); }

void AppLifecycleService::dispose()
{
    m_lifecycle.removeObserver(this);
    cancelBackgroundTimer();
    logs::appLifecycle(QStringLiteral("🗑️ Disposed with cleanup"));
}

void AppLifecycleService::resetAfterLogin()
{
    logs::appLifecycle(QStringLiteral("🔄 Reset logout status after new login"));
}

void AppLifecycleService::cancelBackgroundTimer()
{
    // Null before the first pause and after a cancel. Clearing the pointer makes
    // hasPendingBackgroundNote false at once, while deleteLater leaves the timer object alive
    // until the event loop runs.
    if (m_backgroundTimer) {
        m_backgroundTimer->stop();
        m_backgroundTimer->deleteLater();
        m_backgroundTimer.clear();
    }
}

void AppLifecycleService::didChangeAppLifecycleState(LifecycleState state)
{
    // Read before m_state is overwritten; the first report has no predecessor and is logged as
    // "none → ...".
    const QString previous = m_state ? lifecycleStateName(*m_state) : QStringLiteral("none");
    m_state = state;
    logs::appLifecycle(QStringLiteral("🔄 State changed: ") + previous + QStringLiteral(" → ")
                       + lifecycleStateName(state));
    switch (state) {
    case LifecycleState::Resumed:
        logs::appLifecycle(QStringLiteral("✅ App resumed"));
        cancelBackgroundTimer();
        break;
    case LifecycleState::Inactive:
        logs::appLifecycle(QStringLiteral("🔄 App inactive"));
        break;
    case LifecycleState::Hidden:
        logs::appLifecycle(QStringLiteral("🏠 App hidden"));
        break;
    case LifecycleState::Paused:
        logs::appLifecycle(QStringLiteral("⏸️ App paused"));
        // A second pause only replaces the reference: the earlier note still fires.
        m_backgroundTimer = m_clock.after(kBackgroundDelayMs, this, [] {
            logs::appLifecycle(QStringLiteral("📱 App went to background - pausing video"));
        });
        break;
    case LifecycleState::Detached:
        logs::appLifecycle(QStringLiteral("🚪 App detached"));
        break;
    }
}

} // namespace varnelo
