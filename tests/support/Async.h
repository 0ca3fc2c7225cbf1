#pragma once
// Starting a coroutine from a test and driving it to its end, in virtual or real time.

#include "core/Clock.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <memory>
#include <optional>

namespace varnelo::test {

template<typename T> struct Started
{
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    bool done() const { return result->has_value(); }
    T &value() { return **result; }
};

template<typename T> Started<T> start(QCoro::Task<T> task)
{
    Started<T> started;
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    }(std::move(task), started.result);
    return started;
}

struct StartedVoid
{
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);
    bool done() const { return *finished; }
};

inline StartedVoid start(QCoro::Task<> task)
{
    StartedVoid started;
    [](QCoro::Task<> t, std::shared_ptr<bool> out) -> QCoro::Task<> {
        co_await std::move(t);
        *out = true;
    }(std::move(task), started.finished);
    return started;
}

// Waits in real time (for the network) until pred holds; false after timeoutMs.
template<typename Pred> bool waitUntil(Pred pred, int timeoutMs = 10000) { return QTest::qWaitFor(pred, timeoutMs); }

// Runs the task to its end in real time (network replies) without moving virtual time.
template<typename T> T await(QCoro::Task<T> task, int timeoutMs = 15000)
{
    auto s = start(std::move(task));
    if (!QTest::qWaitFor([&] { return s.done(); }, timeoutMs))
        qFatal("task did not finish within %d ms", timeoutMs);
    return s.value();
}

inline void await(QCoro::Task<> task, int timeoutMs = 15000)
{
    auto s = start(std::move(task));
    if (!QTest::qWaitFor([&] { return s.done(); }, timeoutMs))
        qFatal("task did not finish within %d ms", timeoutMs);
}

} // namespace varnelo::test
