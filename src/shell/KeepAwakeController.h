#pragma once
// Keeps the display awake while the application is in the foreground: a student watching a
// lesson does not touch the keyboard or mouse for long stretches. Two holds share the one
// platform switch, each with its own flag, and each follows the lifecycle: leaving the resumed
// state switches keep-awake off, coming back switches it on again.
//  - The session's hold, switched on at start-up. It asks the platform only for a change of its
//    flag and swallows platform failures without a line: keep-awake is a comfort, never a reason
//    to stop.
//  - The window's hold, from when the window is shown until it goes. It asks for every switch
//    off whatever its flag says, and reports each switch and each failure in the log.

#include "platform/Lifecycle.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace varnelo {

class KeepAwake;

class KeepAwakeController : public QObject
{
    Q_OBJECT
public:
    static inline const QString kWindowReason = QStringLiteral("Educational App - Always Active");

    // The session's hold follows the lifecycle from here on.
    KeepAwakeController(KeepAwake &platform, AppLifecycle &lifecycle, QObject *parent = nullptr);
    // Releases the window's hold when it is still held.
    ~KeepAwakeController() override;

    // The session's hold.
    QCoro::Task<> enable();
    QCoro::Task<> disable();
    QCoro::Task<> forceAlwaysOn() { return enable(); }
    bool isEnabled() const { return m_sessionEnabled; }

    // The window's hold: follows the lifecycle from this call on, so it hears each change after
    // the observers registered before it, and switches keep-awake on at once.
    void holdForWindow();
    // Stops following the lifecycle and switches keep-awake off, without waiting for it.
    void releaseWindow();
    bool wakelockEnabled() const { return m_windowEnabled; }
    const LifecycleObserver &windowFollower() const { return m_windowFollower; }

private:
    // One registration per hold, so that each hears a change at its own place among the
    // lifecycle's observers.
    class Follower final : public LifecycleObserver
    {
    public:
        explicit Follower(std::function<void(LifecycleState)> react)
            : m_react(std::move(react))
        { }
        void didChangeAppLifecycleState(LifecycleState state) override { m_react(state); }

    private:
        std::function<void(LifecycleState)> m_react;
    };

    void sessionFollows(LifecycleState state);
    void windowFollows(LifecycleState state);
    QCoro::Task<> enableWindowHold();
    QCoro::Task<> disableWindowHold();

    KeepAwake &m_platform;
    AppLifecycle &m_lifecycle;
    Follower m_sessionFollower{[this](LifecycleState state) { sessionFollows(state); }};
    Follower m_windowFollower{[this](LifecycleState state) { windowFollows(state); }};
    bool m_sessionEnabled = false;
    bool m_windowHeld = false;
    bool m_windowEnabled = false;
};

} // namespace varnelo
