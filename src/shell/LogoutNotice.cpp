/*
 * Keeps the latest forced logout, stamped by the clock, until it is cleared; each change is stored
 * before changed() goes out, so listeners read the new state.
 */
#include "shell/LogoutNotice.h"

#include "core/Clock.h"

namespace varnelo {

LogoutNotice::LogoutNotice(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

void LogoutNotice::record(const QString &reason)
{
    m_last = Entry{reason, m_clock.now()};
    Q_EMIT changed();
}

void LogoutNotice::clear()
{
    if (!m_last)
        return;
    m_last.reset();
    Q_EMIT changed();
}

QString LogoutNotice::timeText(const QDateTime &at)
{
    return QStringLiteral("ออกจากระบบเมื่อ ") + at.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace varnelo
