/*
 * Reads ISO date-time texts, trying the format with milliseconds first, and turns any zone they
 * carry into local time; writes local time back without a zone.
 */
#include "core/DateTime.h"

namespace varnelo::datetime {

std::optional<QDateTime> parse(const QString &text)
{
    QString t = text.trimmed();
    // "yyyy-MM-dd" has ten characters, so index 10 is the separator.
    if (t.size() < 10)
        return std::nullopt;
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(t, Qt::ISODate);
    if (!parsed.isValid() || t.size() == 10) // a date alone is no date-time
        return std::nullopt;
    return parsed.toLocalTime();
}

QString isoLocal(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace varnelo::datetime
