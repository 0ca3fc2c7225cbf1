/*
 * Answers how many seconds a course has left by reading the user's record afresh on each call, so
 * no figure is stored here that could go stale. A change of courses or user data in AppManager
 * goes out as changed(), the cue to ask again. The warnings use the same figure: a change of
 * courses, or another course starting to play, compares it with the thresholds, and m_told keeps a
 * threshold from being told twice.
 */
#include "player/CourseTimeLeft.h"

#include "catalogue/CourseCardFormat.h"
#include "core/LogChannels.h"
#include "models/CourseModel.h"
#include "navigation/Navigator.h"
#include "session/AppManager.h"
#include "shell/ToastService.h"

#include <QColor>

namespace varnelo {

namespace {
constexpr int kWarningShownMs = 6000;
const QColor kWarningColor = QColor::fromRgba(0xFFE65100);
} // namespace

CourseTimeLeft::CourseTimeLeft(AppManager &appManager, ToastService &toasts, QObject *parent)
    : QObject(parent)
    , m_appManager(appManager)
    , m_toasts(toasts)
{
    connect(&m_appManager, &AppManager::coursesChanged, this, [this] {
        Q_EMIT changed();
        warnIfDue();
    });
    connect(&m_appManager, &AppManager::userDataChanged, this, [this] {
        // Another login: its own warnings.
        if (!m_appManager.userData())
            m_told.clear();
        Q_EMIT changed();
    });
}

// No value means there is no figure to show, while 0 means the quota is spent; a negative playLeft
// is raised to 0 to keep that distinction.
std::optional<qint64> CourseTimeLeft::secondsLeft(const QString &courseId) const
{
    const std::optional<UserData> &user = m_appManager.userData();
    if (!user || courseId.isEmpty())
        return std::nullopt;
    try {
        if (const std::optional<CourseEntry> entry = user->course(courseId)) {
            const CourseModel course = CourseModel::fromUserData(*entry);
            if (CourseCardFormat::hasUnlimitedTime(course))
                return std::nullopt;
            return std::max<qint64>(course.playLeft, 0);
        }
    } catch (const std::exception &) {
        // A record the course list cannot read has no figure here either.
    }
    return std::nullopt;
}

QString CourseTimeLeft::text(const QString &courseId) const
{
    const std::optional<qint64> seconds = secondsLeft(courseId);
    return seconds ? textFor(*seconds) : QString();
}

QString CourseTimeLeft::textFor(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    // Hours are not padded and may pass 24: 17952 s gives 4 h, then 3552 / 60 = 59 min and 12 s,
    // so 4:59:12.
    return QStringLiteral("เหลือ %1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CourseTimeLeft::warningFor(qint64 thresholdSeconds)
{
    return QStringLiteral("เหลือเวลาดูคอร์สนี้อีก %1 นาที").arg(thresholdSeconds / 60);
}

void CourseTimeLeft::setPlayingCourse(const QString &courseId)
{
    // A new course is checked at once, as it may already be below a threshold; an empty id turns
    // the warnings off.
    if (m_playingCourse == courseId)
        return;
    m_playingCourse = courseId;
    warnIfDue();
}

void CourseTimeLeft::warnIfDue()
{
    if (m_playingCourse.isEmpty())
        return;
    const std::optional<qint64> left = secondsLeft(m_playingCourse);
    // A spent quota has its own dialog.
    if (!left || *left < 1)
        return;
    // Only the smallest threshold reached is told; one passed on the way is marked as told.
    std::optional<qint64> due;
    // The thresholds run from largest to smallest, so the last match wins: at 50 s left both 300
    // and 60 are marked and due ends as 60, while at 200 s only 300 is marked and 60 can still be
    // told later.
    for (const qint64 threshold : kWarnAtSeconds) {
        const QString key = m_playingCourse + QLatin1Char('@') + QString::number(threshold);
        if (*left <= threshold && !m_told.contains(key)) {
            m_told.insert(key);
            due = threshold;
        }
    }
    if (!due)
        return;
    logs::courseTimeLeft(QStringLiteral("⏳ ") + QString::number(*left) + QStringLiteral(" s left in course ")
                         + m_playingCourse);
    if (Navigator *presenter = m_toasts.presenter())
        presenter->showSnackBar(SnackBar{warningFor(*due), {}, kWarningColor, kWarningShownMs, {}, {}});
}

} // namespace varnelo
