#pragma once
// A pure, CPU-heavy step (reading a big login reply) run on the worker pool, its value handed
// back to the awaiting coroutine on its own thread, so the event loop turns meanwhile. The step
// must touch no Qt object of the caller's. Its value is copied out of the future: hand back
// something cheap to copy, such as a shared pointer to what it made.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

namespace varnelo {

template<typename Work> QCoro::Task<std::invoke_result_t<Work>> onWorker(Work work)
{
    // Named, not a temporary of the co_await: g++ 12 may destroy such a temporary twice.
    QFuture<std::invoke_result_t<Work>> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

} // namespace varnelo
