/*
 * Puts the channel's tag and optional subject before the text and hands the line to Log::line.
 */
#include "core/LogChannels.h"

#include "core/Log.h"

namespace varnelo {

void LogChannel::operator()(const QString &text) const
{
    QString line = QLatin1Char('[') + QLatin1String(m_tag) + QStringLiteral("] ");
    if (m_subject)
        line += QLatin1String(m_subject) + QStringLiteral(": ");
    Log::line(line + text);
}

} // namespace varnelo
