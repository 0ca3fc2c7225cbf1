#pragma once
// Suspends a coroutine until open() is called from a callback (a job's signal, a timer).
// The resume is queued, so whoever opens the gate finishes its own emission before the
// coroutine goes on and perhaps destroys what is emitting.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <utility>

namespace varnelo {

class Gate
{
public:
    void open() const
    {
        if (m_state->open)
            return;
        m_state->open = true;
        if (auto waiter = std::exchange(m_state->waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    bool isOpen() const { return m_state->open; }

    bool await_ready() const noexcept { return m_state->open; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    void await_resume() const noexcept { }

private:
    struct State
    {
        bool open = false;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace varnelo
