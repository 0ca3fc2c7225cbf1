#pragma once
// Numbers from the server that become a timer period, a time on a card, a seek target or an
// index sent back: each kind has the range its meaning allows, and a value is brought into it
// where it is read, before any arithmetic. A value the server may send as 4294968 or 1e308
// must not reach a 32-bit timer, a minute text or the player as it is.

#include "core/Json.h"

#include <QString>
#include <optional>

namespace varnelo {

class LogChannel;

struct NumberRange
{
    enum class Outside {
        Clamp,  // the nearer bound stands in for the value
        Refuse, // the value counts as not given (no bound would be a true place or index)
    };

    double min;
    double max;
    Outside outside;
    const char *unit; // written after the bounds in the log line
};

namespace ServerNumber {

inline constexpr double kDaySeconds = 86400;
inline constexpr double kTenYearsDays = 3650;

// A heartbeat period: at least 5 s so a server cannot make the client flood it, at most a day.
inline constexpr NumberRange kIntervalSeconds{5, kDaySeconds, NumberRange::Outside::Clamp, " s"};
// A course's viewing quota or total video length.
inline constexpr NumberRange kQuotaSeconds{0, kTenYearsDays *kDaySeconds, NumberRange::Outside::Clamp, " s"};
// The viewing time left of a course: below 0 when the quota was overdrawn, by at most a quota.
inline constexpr NumberRange kTimeLeftSeconds{-kQuotaSeconds.max, kQuotaSeconds.max, NumberRange::Outside::Clamp, " s"};
// Days until a course expires; an expired course has none left.
inline constexpr NumberRange kDaysLeft{0, kTenYearsDays, NumberRange::Outside::Clamp, " days"};
// A place in one video or the length of one: no lesson video lasts a day.
inline constexpr NumberRange kVideoSeconds{0, kDaySeconds, NumberRange::Outside::Refuse, " s"};
// The course's index within the account, sent back to the server as it is.
inline constexpr NumberRange kCourseIndex{0, 1000000, NumberRange::Outside::Refuse, ""};

// value in range. Outside it, the bound (Clamp) or nothing (Refuse), with one line
// "[tag] ⚠️ <name> <value> out of range (<min> to <max><unit>) - using <used>" (or "- ignored").
// NaN is nothing, silently: no reader here produces one from a reply.
std::optional<double> clamp(double value, const NumberRange &range, const LogChannel &log, const QString &name);
// The same for a JSON number; the log shows the value as the server wrote it. Anything but a
// number (with allowText also a text holding one) is nothing, without a line: the reader's
// own rules say what a value of another kind means.
std::optional<double> real(const Json &value, const NumberRange &range, const LogChannel &log, const QString &name,
                           bool allowText = false);
// real(), truncated toward zero.
std::optional<qint64> whole(const Json &value, const NumberRange &range, const LogChannel &log, const QString &name,
                            bool allowText = false);
// A heartbeat interval the server announced, a JSON integer: 0 or less means "keep yours"
// and gives nothing, as does any other kind of value; anything else is clamped to
// kIntervalSeconds.
std::optional<int> interval(const Json &value, const LogChannel &log, const QString &name);

// A course index already read as a whole number; nothing outside kCourseIndex.
std::optional<qint64> courseIndex(qint64 index, const LogChannel &log);

} // namespace ServerNumber

} // namespace varnelo
