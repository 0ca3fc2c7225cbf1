#pragma once
// Follows the application's lifecycle for the whole process and records each change in the
// log; a pause is noted as "went to background" when no resume follows within 500 ms.

#include "platform/Lifecycle.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace varnelo {

class Clock;
class ClockTimer;

class AppLifecycleService : public QObject, public LifecycleObserver
{
    Q_OBJECT
public:
    static constexpr qint64 kBackgroundDelayMs = 500;

    AppLifecycleService(AppLifecycle &lifecycle, Clock &clock, QObject *parent = nullptr);
    ~AppLifecycleService() override;

    // Adds one registration with the lifecycle: start-up makes one, each video view one more.
    void initialize();
    // Removes one registration and cancels the pending background note.
    void dispose();
    void resetAfterLogin();

    std::optional<LifecycleState> state() const { return m_state; }
    bool hasPendingBackgroundNote() const { return !m_backgroundTimer.isNull(); }

    void didChangeAppLifecycleState(LifecycleState state) override;

private:
    void cancelBackgroundTimer();

    AppLifecycle &m_lifecycle;
    Clock &m_clock;
    std::optional<LifecycleState> m_state;
    QPointer<ClockTimer> m_backgroundTimer;
};

} // namespace varnelo
