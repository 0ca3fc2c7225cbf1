/*
 * Turns the display's keep-awake on and off, flipping m_enabled only after the platform call
 * succeeds, so a failed call can be tried again.
 */
#include "shell/SimpleWakelockManager.h"

#include "platform/KeepAwake.h"

namespace varnelo {

QCoro::Task<> SimpleWakelockManager::enable()
{
    if (m_enabled)
        co_return;
    try {
        co_await m_keepAwake.enable();
        m_enabled = true;
    } catch (...) {
    }
}

QCoro::Task<> SimpleWakelockManager::disable()
{
    if (!m_enabled)
        co_return;
    try {
        co_await m_keepAwake.disable();
        m_enabled = false;
    } catch (...) {
    }
}

} // namespace varnelo
