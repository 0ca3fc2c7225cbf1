#pragma once
// The one clock of the process. Every delay, timer and "now" goes through it, so tests can
// run minutes of heartbeats and days of cache ages in virtual time.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace varnelo {

class Clock;

// A timer driven by a Clock: single-shot or periodic. Stops when destroyed.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

Q_SIGNALS:
    void timeout();

protected:
    bool m_singleShot = false;
};

class Clock : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Local date and time.
    virtual QDateTime now() const = 0;
    // A new stopped timer owned by parent.
    virtual ClockTimer *createTimer(QObject *parent = nullptr) = 0;

    // Completes after ms.
    QCoro::Task<> sleep(qint64 ms);
    // A periodic timer calling fn every ms (first call after ms); owned by parent.
    ClockTimer *every(qint64 ms, QObject *parent, std::function<void()> fn);
    // A single-shot timer calling fn after ms; owned by parent (deleted after firing).
    ClockTimer *after(qint64 ms, QObject *parent, std::function<void()> fn);
};

// Wall clock and QTimer: production.
class SystemClock final : public Clock
{
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime now() const override;
    ClockTimer *createTimer(QObject *parent = nullptr) override;
};

// Time that moves only when a test says so.
class VirtualClock final : public Clock
{
    Q_OBJECT
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0)), QObject *parent = nullptr);
    ~VirtualClock() override;

    QDateTime now() const override { return m_now; }
    ClockTimer *createTimer(QObject *parent = nullptr) override;

    // Moves time forward by ms, firing every due timer in order of due time and letting the
    // event loop run after each, so coroutines resumed by a timer continue before the next.
    void advance(qint64 ms);
    // Lets queued work run without moving time.
    static void drain();
    qint64 elapsedMs() const { return m_elapsedMs; }
    int activeTimerCount() const;

private:
    friend class VirtualTimer;
    struct Entry;
    void schedule(class VirtualTimer *timer, qint64 intervalMs);
    void unschedule(class VirtualTimer *timer);

    QDateTime m_now;
    qint64 m_elapsedMs = 0;
    std::vector<std::pair<QPointer<class VirtualTimer>, qint64>> m_due; // timer, due elapsed ms
};

} // namespace varnelo
