#pragma once
// Date-time texts as the server and our caches write them.

#include <QDateTime>
#include <QString>
#include <optional>

namespace varnelo::datetime {

// ISO 8601 date with time; a space is accepted between date and time; a text without a
// zone is local time. Nothing for anything else.
std::optional<QDateTime> parse(const QString &text);
// Local ISO 8601 without a zone, with milliseconds: 2026-01-31T14:05:09.123.
QString isoLocal(const QDateTime &time);

} // namespace varnelo::datetime
