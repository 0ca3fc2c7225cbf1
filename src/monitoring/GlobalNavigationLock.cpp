/*
 * Runs postponed navigation actions one after another once the lock is released. unlock returns
 * while processQueue may still be waiting between actions; m_isProcessingQueue keeps a second
 * drain from starting, and actions added meanwhile are picked up by the running loop.
 */
#include "monitoring/GlobalNavigationLock.h"

#include "core/Clock.h"

#include <QPointer>

namespace varnelo {

GlobalNavigationLock::GlobalNavigationLock(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

void GlobalNavigationLock::unlock()
{
    m_isLocked = false;
    processQueue();
}

QCoro::Task<> GlobalNavigationLock::processQueue()
{
    if (m_isProcessingQueue || m_pending.empty())
        co_return;
    QPointer<GlobalNavigationLock> self(this);
    m_isProcessingQueue = true;
    while (!m_pending.empty()) {
        auto operation = std::move(m_pending.front());
        m_pending.pop_front();
        // Let the current frame finish before the deferred action runs.
        co_await m_clock.sleep(0);
        if (!self)
            co_return;
        // A failing action is swallowed so that the ones behind it still run.
        try {
            operation();
        } catch (...) { }
        co_await m_clock.sleep(50);
        if (!self)
            co_return;
    }
    m_isProcessingQueue = false;
}

} // namespace varnelo
