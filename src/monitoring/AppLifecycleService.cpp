#include "monitoring/AppLifecycleService.h"

#include "core/Clock.h"
#include "core/Log.h"

namespace varnelo {

AppLifecycleService::AppLifecycleService(AppLifecycle &lifecycle, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_clock(clock)
{ }

AppLifecycleService::~AppLifecycleService()
{
    while (m_lifecycle.registrationCount(this) > 0)
        m_lifecycle.removeObserver(this);
}

void AppLifecycleService::initialize() { m_lifecycle.addObserver(this); }

void AppLifecycleService::dispose()
{
    m_lifecycle.removeObserver(this);
    cancelBackgroundTimer();
    Log::line(QStringLiteral("[AppLifecycle] 🗑️ Disposed with cleanup"));
}

void AppLifecycleService::resetAfterLogin()
{
    Log::line(QStringLiteral("[AppLifecycle] 🔄 Reset logout status after new login"));
}

void AppLifecycleService::cancelBackgroundTimer()
{
    if (m_backgroundTimer) {
        m_backgroundTimer->stop();
        m_backgroundTimer->deleteLater();
        m_backgroundTimer.clear();
    }
}

void AppLifecycleService::didChangeAppLifecycleState(LifecycleState state)
{
    const QString previous = m_state ? lifecycleStateName(*m_state) : QStringLiteral("none");
    m_state = state;
    Log::line(QStringLiteral("[AppLifecycle] 🔄 State changed: ") + previous + QStringLiteral(" → ")
              + lifecycleStateName(state));
    switch (state) {
    case LifecycleState::Resumed:
        Log::line(QStringLiteral("[AppLifecycle] ✅ App resumed"));
        cancelBackgroundTimer();
        break;
    case LifecycleState::Inactive:
        Log::line(QStringLiteral("[AppLifecycle] 🔄 App inactive"));
        break;
    case LifecycleState::Hidden:
        Log::line(QStringLiteral("[AppLifecycle] 🏠 App hidden"));
        break;
    case LifecycleState::Paused:
        Log::line(QStringLiteral("[AppLifecycle] ⏸️ App paused"));
        // A second pause only replaces the reference: the earlier note still fires.
        m_backgroundTimer = m_clock.after(kBackgroundDelayMs, this, [] {
            Log::line(QStringLiteral("[AppLifecycle] 📱 App went to background - pausing video"));
        });
        break;
    case LifecycleState::Detached:
        Log::line(QStringLiteral("[AppLifecycle] 🚪 App detached"));
        break;
    }
}

} // namespace varnelo
