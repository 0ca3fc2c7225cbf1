/*
 * Manages two separate wishes to keep the display awake, one for the session and one for the
 * window, over a single platform switch. Each has its own flag, set only after the platform call
 * succeeded, and its own lifecycle observer. The session's observer is registered for the
 * controller's whole life, the window's only between holdForWindow and releaseWindow. Session
 * failures are swallowed, window failures are logged.
 */
#include "shell/KeepAwakeController.h"

#include "core/ClientError.h"
#include "core/Log.h"
#include "platform/KeepAwake.h"

#include <QPointer>

namespace varnelo {

KeepAwakeController::KeepAwakeController(KeepAwake &platform, AppLifecycle &lifecycle, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_lifecycle(lifecycle)
{
    m_lifecycle.addObserver(&m_sessionFollower);
}

KeepAwakeController::~KeepAwakeController()
{
    // Does nothing when no window is held; otherwise it unregisters the window's observer and
    // starts a last switch-off.
    releaseWindow();
    m_lifecycle.removeObserver(&m_sessionFollower);
}

QCoro::Task<> KeepAwakeController::enable()
{
    // A failed attempt leaves the flag false, so a later call asks the platform again.
    if (m_sessionEnabled)
        co_return;
    QPointer<KeepAwakeController> self(this);
    try {
        co_await m_platform.enable();
        if (self)
            m_sessionEnabled = true;
    } catch (...) { }
}

QCoro::Task<> KeepAwakeController::disable()
{
    if (!m_sessionEnabled)
        co_return;
    QPointer<KeepAwakeController> self(this);
    try {
        co_await m_platform.disable();
        // After the wait, members may be touched only if the controller still exists.
        if (self)
            m_sessionEnabled = false;
    } catch (...) { }
}

void KeepAwakeController::sessionFollows(LifecycleState state)
{
    // Not awaited: the session's hold swallows its own failures.
    if (state == LifecycleState::Resumed) {
        enable();
        Log::line(QStringLiteral("🔆 App resumed - Wakelock enabled"));
    } else {
        disable();
        Log::line(QStringLiteral("🌙 App paused/closed - Wakelock disabled"));
    }
}

void KeepAwakeController::holdForWindow()
{
    // A repeated call must not register the observer a second time.
    if (m_windowHeld)
        return;
    m_windowHeld = true;
    m_lifecycle.addObserver(&m_windowFollower);
    if (!m_windowEnabled)
        enableWindowHold();
}

void KeepAwakeController::releaseWindow()
{
    if (!m_windowHeld)
        return;
    m_windowHeld = false;
    m_lifecycle.removeObserver(&m_windowFollower);
    // Runs without looking at m_windowEnabled, because an enable may still be under way and the
    // flag not yet set.
    disableWindowHold();
}

void KeepAwakeController::windowFollows(LifecycleState state)
{
    // Switching off is requested for each state other than Resumed, while switching on is skipped
    // when the hold is already in place.
    if (state != LifecycleState::Resumed)
        disableWindowHold();
    else if (!m_windowEnabled)
        enableWindowHold();
}

QCoro::Task<> KeepAwakeController::enableWindowHold()
{
    QPointer<KeepAwakeController> self(this);
    try {
        co_await m_platform.enable();
        if (self)
            m_windowEnabled = true;
        Log::line(QStringLiteral("🔆 Wakelock enabled: ") + kWindowReason);
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("❌ Failed to enable wakelock: ") + failureText(e));
    }
}

QCoro::Task<> KeepAwakeController::disableWindowHold()
{
    // Also the switch-off when the window goes, so it may finish after the controller is gone.
    QPointer<KeepAwakeController> self(this);
    try {
        co_await m_platform.disable();
        if (self)
            m_windowEnabled = false;
        Log::line(QStringLiteral("🌙 Wakelock disabled: ") + kWindowReason);
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("❌ Failed to disable wakelock: ") + failureText(e));
    }
}

} // namespace varnelo
