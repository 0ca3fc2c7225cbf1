/*
 * Turns a course record, its optional last-play record and the current time into the ready-made
 * texts and button of a course card. courseCardInfo settles expiry first, because category, time
 * limits and button depend on it, then reads the progress and formats the figures with the small
 * helpers. loadLastPlayData fetches the last-play record from the cache beforehand. Dates that
 * cannot be read are shown as they came, and unreadable last-play records are logged instead of
 * failing the card.
 */
#include "catalogue/CourseCardFormat.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "resume/LastPlayCache.h"
#include "resume/LastPlayDisplay.h"

#include <QDate>
#include <cmath>

namespace varnelo {

namespace {

const QString kUnlimited = QStringLiteral("ไม่จำกัดเวลา");
// Compared with the badge that cardCategory returns, so the two texts must stay identical.
const QString kBuffetBadge = QStringLiteral("Buffet");
const QString kNotAvailable = QStringLiteral("N/A");

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The calendar date an ISO-8601 date or date-time text names, as written (no zone shift).
std::optional<QDate> isoDate(const QString &text)
{
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    QString t = text;
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    // Read a text without a zone as UTC: the written date is all we need, and local time
    // would cost a time-zone lookup per card.
    const QStringView clock = QStringView(t).mid(10);
    // Only the text after the date is searched, since the date's own hyphens would pass for a
    // negative offset. clock points into t and must not be read after the append.
    if (!clock.endsWith(QLatin1Char('Z')) && !clock.contains(QLatin1Char('+')) && !clock.contains(QLatin1Char('-')))
        t += QLatin1Char('Z');
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(t, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // The date stays in the text's own offset: 2025-03-01T00:30:00+07:00 gives 1 March, though it
    // is still 28 February in UTC.
    return parsed.date();
}

} // namespace

namespace CourseCardFormat {

// Whole hours lose the decimal, others are rounded to one: 7200 gives 2, 5400 gives 1.5, and 7199
// gives 2.0 because the test for a whole number comes before the rounding.
QString formatDurationToHours(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("0 ชม.");
    const double hours = double(seconds) / 3600.0;
    if (hours == std::floor(hours))
        return QString::number(qint64(hours)) + QStringLiteral(" ชม.");
    return QString::number(hours, 'f', 1) + QStringLiteral(" ชม.");
}

// The hours appear only from one hour on: 125 gives 02:05 and 3725 gives 01:02:05. Zero and
// negative values still give the long form.
QString formatDuration(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("00:00:00");
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    if (h < 1)
        return twoDigits(m) + QLatin1Char(':') + twoDigits(s);
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

// A hyphen selects the ISO reading, so 2025-03-07 becomes 07/03/2025. Slashed text keeps its order
// and is only padded: 5/3/2025 becomes 05/03/2025.
QString formatDateString(const QString &text)
{
    if (text.isEmpty() || text == kNotAvailable)
        return kNotAvailable;
    if (text.contains(QLatin1Char('-'))) {
        const auto date = isoDate(text);
        if (!date)
            return text;
        return twoDigits(date->day()) + QLatin1Char('/') + twoDigits(date->month()) + QLatin1Char('/')
               + QString::number(date->year());
    }
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return text;
    // The parts need only be whole numbers, with no calendar check; an empty or non-numeric part
    // returns the text unchanged.
    qint64 numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toLongLong(&ok);
        if (!ok)
            return text;
    }
    return twoDigits(numbers[0]) + QLatin1Char('/') + twoDigits(numbers[1]) + QLatin1Char('/')
           + QString::number(numbers[2]);
}

// Expiry wins over progress, which then only picks the icon. A tap changes just the last value,
// and an expired card has false there either way.
CardButton cardButton(bool expired, bool hasProgress, bool isTapped)
{
    const QString play = QStringLiteral("play");
    const QString forward = QStringLiteral("forward-arrow");
    if (expired)
        return {QStringLiteral("หมดอายุ"), hasProgress ? play : forward, QColor::fromRgba(0xFFBDBDBD), false};
    if (hasProgress)
        return {QStringLiteral("ดูต่อ"), play, QColor::fromRgba(0xFF388E3C), !isTapped};
    return {QStringLiteral("เข้าสู่บทเรียน"), forward, QColor::fromRgba(0xFF424242), !isTapped};
}

// Asks for the category as if the course had not expired, so the answer rests on the name alone;
// courseCardInfo adds the expiry condition.
bool hasUnlimitedTime(const CourseModel &course)
{
    return CourseFilterLogic::cardCategory(course.name, false).badge == kBuffetBadge;
}

bool isCardExpired(const CourseModel &course, bool sectionExpired) { return sectionExpired || course.playLeft < 1; }

CourseCardInfo courseCardInfo(const CourseModel &course, bool sectionExpired, const Json *lastPlay,
                              const QDateTime &now, bool isTapped)
{
    CourseCardInfo info;
    info.id = course.id;
    info.name = course.name;
    info.expired = isCardExpired(course, sectionExpired);
    info.category = CourseFilterLogic::cardCategory(course.name, info.expired);
    info.unlimitedTime = !info.expired && hasUnlimitedTime(course);

    if (lastPlay) {
        try {
            const Json display = LastPlayUIHelpers::getCourseDisplayInfo(lastPlay, json::str(course.id), now);
            info.hasProgress = json::flag(display["hasProgress"]);
            info.lastViewTime = json::text(display["lastViewTime"]);
        } catch (const std::exception &e) {
            // A record the helpers cannot read gives no last-play line, not a broken card.
            logs::courseCard(QStringLiteral("❌ Error loading last play data: ") + failureText(e));
            // The first read may have succeeded before the second threw, so both are reset
            // together.
            info.hasProgress = false;
            info.lastViewTime.clear();
        }
    }
    // Progress without a view time still gets the continue button, but no last-play line.
    info.showLastPlayLine = info.hasProgress && !info.lastViewTime.isEmpty();

    info.lessonTime = formatDurationToHours(course.courseVdoLength);
    // An expired course shows its real figures even when its name earns the buffet badge, because
    // unlimitedTime is already false for it.
    info.studyTime = info.unlimitedTime ? kUnlimited : formatDurationToHours(course.playLength);
    info.timeLeft = info.unlimitedTime ? kUnlimited : formatDuration(course.playLeft);
    info.daysLeft = QString::number(course.expirationDayLeft) + QStringLiteral(" วัน");
    info.expiryDate = formatDateString(course.expirationDatetime.value_or(kNotAvailable));
    info.button = cardButton(info.expired, info.hasProgress, isTapped);
    return info;
}

std::optional<Json> loadLastPlayData(LastPlayCache &cache, const CourseModel &course, const QDateTime &now)
{
    // Declared outside the try so that a record already read is still returned when building its
    // display text fails; courseCardInfo handles that failure again for itself.
    std::optional<Json> record;
    try {
        record = cache.getCachedLastPlay(course.id);
        if (!record) {
            logs::courseCard(QStringLiteral("📭 No last play data found for: ") + course.name);
            return std::nullopt;
        }
        logs::courseCard(QStringLiteral("📦 Loaded last play data from cache for: ") + course.name);
        // Built only for the log line; the caller receives the raw record.
        const Json display = LastPlayUIHelpers::getCourseDisplayInfo(&*record, json::str(course.id), now);
        logs::courseCard(QStringLiteral("🎯 Last play info: ") + json::dump(display));
    } catch (const std::exception &e) {
        logs::courseCard(QStringLiteral("❌ Error loading last play data: ") + failureText(e));
    }
    return record;
}

} // namespace CourseCardFormat

} // namespace varnelo
