#pragma once
// The queue of deferred navigation actions: while a forced logout holds the lock, navigation
// that would fight it waits here, and runs in order, a frame apart, once the lock is released.

#include <QCoro/QCoroTask>
#include <QObject>
#include <deque>
#include <functional>

namespace varnelo {

class Clock;

class GlobalNavigationLock : public QObject
{
    Q_OBJECT
public:
    explicit GlobalNavigationLock(Clock &clock, QObject *parent = nullptr);

    bool isLocked() const { return m_isLocked; }
    bool isProcessingQueue() const { return m_isProcessingQueue; }
    void lock() { m_isLocked = true; }
    void enqueue(std::function<void()> operation) { m_pending.push_back(std::move(operation)); }
    // Clears the lock and drains the queue, first in first out.
    void unlock();

private:
    QCoro::Task<> processQueue();

    Clock &m_clock;
    bool m_isLocked = false;
    bool m_isProcessingQueue = false;
    std::deque<std::function<void()>> m_pending;
};

} // namespace varnelo
