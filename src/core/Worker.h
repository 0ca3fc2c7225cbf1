#pragma once
// A pure, CPU-heavy step (reading a big login reply) run on the worker pool, its value handed
// back to the awaiting coroutine on its own thread, so the event loop turns meanwhile. The step
// must touch no Qt object of the caller's; its value is moved back, never copied.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

namespace varnelo {

template<typename Work>
QCoro::Task<std::invoke_result_t<Work>> onWorker(Work work)
{
    QFuture<std::invoke_result_t<Work>> future = QtConcurrent::run(std::move(work));
    // Waiting on the untyped future rethrows a failure of the step and copies no value.
    co_await qCoro(QFuture<void>(future)).waitForFinished();
    co_return future.takeResult();
}

} // namespace varnelo
