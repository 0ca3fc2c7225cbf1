#pragma once
// The texts and states of a course card: quota and time-left figures, the expiry date, the
// last-viewed line and the button. Plain functions; the card view only draws their results.

#include "catalogue/CourseFilterLogic.h"
#include "core/Json.h"
#include "models/CourseModel.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

namespace varnelo {

class LastPlayCache;

struct CardButton
{
    QString text;
    QString icon; // "play" or "forward-arrow"
    QColor color;
    bool enabled = false;
    bool operator==(const CardButton &) const = default;
};

// Everything a card shows, for one course at one moment.
struct CourseCardInfo
{
    QString id;
    QString name;
    bool expired = false; // no taps, grey badge, "หมดอายุ" button
    CardCategory category;
    bool unlimitedTime = false; // the "Buffet" badge
    bool hasProgress = false;
    QString lastViewTime;
    bool showLastPlayLine = false;
    QString lessonTime; // "เวลาบทเรียน"
    QString studyTime;  // "เวลาที่เรียนได้"
    QString timeLeft;   // "เวลาที่เหลือ"
    QString daysLeft;   // "วันที่เหลือ"
    QString expiryDate; // "วันหมดอายุ"
    CardButton button;

    bool operator==(const CourseCardInfo &) const = default;
};

namespace CourseCardFormat {

inline constexpr qint64 kTapGuardMs = 1000;

// Hours, whole or with one rounded decimal: 7200 → "2 ชม.", 5400 → "1.5 ชม.".
QString formatDurationToHours(qint64 seconds);
// "mm:ss" below an hour, else "hh:mm:ss" (more hour digits past 99 hours).
QString formatDuration(qint64 seconds);
// dd/MM/yyyy from an ISO date or a d/m/y text; anything unreadable comes back unchanged.
QString formatDateString(const QString &text);

// The first state that applies: expired, resumable, enterable. isTapped disables the button
// for the second after a tap.
CardButton cardButton(bool expired, bool hasProgress, bool isTapped);

// A card is expired when its section says so or no viewing time is left.
// A course of the buffet kind: its viewing time has no limit.
bool hasUnlimitedTime(const CourseModel &course);
bool isCardExpired(const CourseModel &course, bool sectionExpired);

// lastPlay is the course's cached record or nullptr; now is the clock's, for the time text.
CourseCardInfo courseCardInfo(const CourseModel &course, bool sectionExpired, const Json *lastPlay,
                              const QDateTime &now, bool isTapped = false);

// The course's record from the last-play cache while it is fresh, with the card's log lines.
std::optional<Json> loadLastPlayData(LastPlayCache &cache, const CourseModel &course, const QDateTime &now);

} // namespace CourseCardFormat

} // namespace varnelo
