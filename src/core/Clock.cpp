/*
 * Builds sleep(), every() and after() on createTimer() alone, so they behave alike on both clocks
 * below. The system clock's timers wrap a QTimer. The virtual clock's timers enter themselves in
 * m_due with a due time counted in elapsed milliseconds, and fire only while advance() runs.
 * advance() takes out the earliest entry, moves the time to it, fires it and drains the event loop
 * before it looks for the next.
 */
#include "core/Clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QTimer>
#include <algorithm>

namespace varnelo {

QCoro::Task<> Clock::sleep(qint64 ms)
{
    // The timer has no parent and belongs to the coroutine's frame, so it goes when the coroutine
    // finishes or is destroyed while suspended.
    std::unique_ptr<ClockTimer> timer(createTimer());
    timer->setSingleShot(true);
    timer->start(ms);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

ClockTimer *Clock::every(qint64 ms, QObject *parent, std::function<void()> fn)
{
    ClockTimer *timer = createTimer(parent);
    timer->setSingleShot(false);
    QObject::connect(timer, &ClockTimer::timeout, timer, [fn = std::move(fn)] { fn(); });
    timer->start(ms);
    return timer;
}

ClockTimer *Clock::after(qint64 ms, QObject *parent, std::function<void()> fn)
{
    ClockTimer *timer = createTimer(parent);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, fn = std::move(fn)] {
        fn();
        // The timer is still emitting timeout() here, so it must not be deleted on the spot.
        // Callers must not use the returned pointer once it has fired.
        timer->deleteLater();
    });
    timer->start(ms);
    return timer;
}

// ---- system clock ----

namespace {
class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(QObject *parent)
        : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The QTimer took its mode at start(); this stops one that was switched to single-shot
            // while running.
            if (m_singleShot)
                m_timer.stop();
            Q_EMIT timeout();
        });
    }
    void start(qint64 intervalMs) override
    {
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(std::chrono::milliseconds(std::max<qint64>(0, intervalMs)));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

ClockTimer *SystemClock::createTimer(QObject *parent) { return new SystemTimer(parent); }

// ---- virtual clock ----

class VirtualTimer final : public ClockTimer
{
public:
    VirtualTimer(VirtualClock *clock, QObject *parent)
        : ClockTimer(parent)
        , m_clock(clock)
    { }
    ~VirtualTimer() override
    {
        // Either side may go first: the QPointer to the clock turns null if the clock did.
        if (m_clock)
            m_clock->unschedule(this);
    }
    void start(qint64 intervalMs) override
    {
        m_interval = std::max<qint64>(0, intervalMs);
        m_active = true;
        if (m_clock)
            m_clock->schedule(this, m_interval);
    }
    void stop() override
    {
        m_active = false;
        if (m_clock)
            m_clock->unschedule(this);
    }
    bool isActive() const override { return m_active; }

    void fire()
    {
        // The timer's state is settled before timeout() goes out, so a slot that calls start() or
        // stop() has the last word. A period of 0 is raised to 1 ms, as otherwise the timer would
        // stay due at the same instant and advance() would never end.
        if (m_singleShot)
            m_active = false;
        else if (m_clock)
            m_clock->schedule(this, std::max<qint64>(1, m_interval));
        Q_EMIT timeout();
    }

    QPointer<VirtualClock> m_clock;
    qint64 m_interval = 0;
    bool m_active = false;
};

VirtualClock::VirtualClock(QDateTime start, QObject *parent)
    : Clock(parent)
    , m_now(std::move(start))
{ }

VirtualClock::~VirtualClock() = default;

ClockTimer *VirtualClock::createTimer(QObject *parent) { return new VirtualTimer(this, parent); }

void VirtualClock::schedule(VirtualTimer *timer, qint64 intervalMs)
{
    // Keeps one entry per timer: a restart replaces the old due time and goes to the back among
    // ties.
    unschedule(timer);
    m_due.emplace_back(timer, m_elapsedMs + intervalMs);
}

void VirtualClock::unschedule(VirtualTimer *timer)
{
    m_due.erase(std::remove_if(m_due.begin(), m_due.end(),
                               [timer](const auto &e) { return e.first.isNull() || e.first == timer; }),
                m_due.end());
}

int VirtualClock::activeTimerCount() const
{
    return int(std::count_if(m_due.begin(), m_due.end(), [](const auto &e) { return !e.first.isNull(); }));
}

void VirtualClock::drain()
{
    // Several rounds: a resumed coroutine may post more work (deleteLater, queued signals).
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Objects given to deleteLater() may outlast the rounds above when no event loop is running;
    // asking for this event type by name deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_elapsedMs + std::max<qint64>(0, ms);
    drain();
    for (;;) {
        m_due.erase(std::remove_if(m_due.begin(), m_due.end(), [](const auto &e) { return e.first.isNull(); }),
                    m_due.end());
        // Earliest due timer; ties fire in the order they were scheduled.
        auto next = std::min_element(m_due.begin(), m_due.end(),
                                     [](const auto &a, const auto &b) { return a.second < b.second; });
        if (next == m_due.end() || next->second > target)
            break;
        QPointer<VirtualTimer> timer = next->first;
        const qint64 due = next->second;
        m_due.erase(next);
        // Time moves before the timer fires, so whatever a slot starts counts from the due time.
        // With a 100 ms periodic timer started at 0, advance(250) fires at 100 and 200 and leaves
        // the next entry due at 300.
        m_now = m_now.addMSecs(due - m_elapsedMs);
        m_elapsedMs = due;
        if (timer)
            timer->fire();
        drain();
    }
    // Covers the rest after the last timer, 50 ms in that example.
    m_now = m_now.addMSecs(target - m_elapsedMs);
    m_elapsedMs = target;
    drain();
}

} // namespace varnelo
