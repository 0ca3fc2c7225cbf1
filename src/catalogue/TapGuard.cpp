/*
 * Accepts a tap by raising a flag that a one-shot timer on the clock lowers again; taps refused
 * meanwhile do not extend the wait.
 */
#include "catalogue/TapGuard.h"

#include "core/Clock.h"

namespace varnelo {

TapGuard::TapGuard(Clock &clock, qint64 holdMs, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_holdMs(holdMs)
{ }

bool TapGuard::tryAccept()
{
    if (m_pending)
        return false;
    m_pending = true;
    Q_EMIT pendingChanged();
    m_clock.after(m_holdMs, this, [this] {
        m_pending = false;
        Q_EMIT pendingChanged();
    });
    return true;
}

} // namespace varnelo
