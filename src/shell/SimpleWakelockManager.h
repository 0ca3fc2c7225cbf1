#pragma once
// Keeps the display awake while the application is in the foreground. Platform failures are
// swallowed: keep-awake is a comfort, never a reason to stop.

#include <QCoro/QCoroTask>

namespace varnelo {

class KeepAwake;

class SimpleWakelockManager
{
public:
    explicit SimpleWakelockManager(KeepAwake &keepAwake)
        : m_keepAwake(keepAwake)
    {
    }

    QCoro::Task<> enable();
    QCoro::Task<> disable();
    QCoro::Task<> forceAlwaysOn() { return enable(); }

    bool isEnabled() const { return m_enabled; }

private:
    KeepAwake &m_keepAwake;
    bool m_enabled = false;
};

} // namespace varnelo
