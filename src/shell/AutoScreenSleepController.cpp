/*
 * Ties the platform's keep-awake switch to the application's lifecycle for as long as the
 * controller lives. The constructor registers as observer and switches on, Resumed switches on
 * again if needed, and other states switch off. The switching is asynchronous, and
 * m_wakelockEnabled changes only once the platform call has succeeded.
 */
#include "shell/AutoScreenSleepController.h"

#include "core/ClientError.h"
#include "core/Log.h"
#include "platform/KeepAwake.h"

#include <QPointer>

namespace varnelo {

namespace {
// The disable that runs when the controller goes: it must not touch the controller afterwards.
QCoro::Task<> disableAfterDisposal(KeepAwake &keepAwake, QString reason)
{
    try {
        co_await keepAwake.disable();
        Log::line(QStringLiteral("🌙 Wakelock disabled: ") + reason);
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("❌ Failed to disable wakelock: ") + failureText(e));
    }
}
} // namespace

AutoScreenSleepController::AutoScreenSleepController(KeepAwake &keepAwake, AppLifecycle &lifecycle, QString reason,
                                                     bool keepAwakeWanted, QObject *parent)
    : QObject(parent)
    , m_keepAwake(keepAwake)
    , m_lifecycle(lifecycle)
    , m_reason(std::move(reason))
    , m_keepAwakeWanted(keepAwakeWanted)
{
    m_lifecycle.addObserver(this);
    update();
}

// Unregisters first, so that no state change reaches a half-destroyed object. The final switch-off
// is not awaited and gets its own copy of the reason; the KeepAwake object must outlive it.
AutoScreenSleepController::~AutoScreenSleepController()
{
    m_lifecycle.removeObserver(this);
    disableAfterDisposal(m_keepAwake, m_reason);
}

void AutoScreenSleepController::update()
{
    // After a failed enable the flag is still false, so the next Resumed tries again.
    if (m_keepAwakeWanted && !m_wakelockEnabled)
        enableWakelock();
}

void AutoScreenSleepController::didChangeAppLifecycleState(LifecycleState state)
{
    if (state == LifecycleState::Resumed)
        update();
    else
        disableWakelock();
}

QCoro::Task<> AutoScreenSleepController::enableWakelock()
{
    // The controller may be destroyed while the platform call is pending. The guard is then null
    // and the flag is left alone, and the log line uses the copied reason instead of the member.
    QPointer<AutoScreenSleepController> self(this);
    const QString reason = m_reason;
    try {
        co_await m_keepAwake.enable();
        if (self)
            m_wakelockEnabled = true;
        Log::line(QStringLiteral("🔆 Wakelock enabled: ") + reason);
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("❌ Failed to enable wakelock: ") + failureText(e));
    }
}

QCoro::Task<> AutoScreenSleepController::disableWakelock()
{
    QPointer<AutoScreenSleepController> self(this);
    const QString reason = m_reason;
    try {
        co_await m_keepAwake.disable();
        if (self)
            m_wakelockEnabled = false;
        Log::line(QStringLiteral("🌙 Wakelock disabled: ") + reason);
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("❌ Failed to disable wakelock: ") + failureText(e));
    }
}

} // namespace varnelo
