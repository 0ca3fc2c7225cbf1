#pragma once
// The viewing time a course has left, where the student watches it: the figure of the student's
// record, then of each reply's course status records as they update the record (every reply
// to a playback report and every heartbeat). It is the server's figure, never one worked out
// here. When the course that plays comes to 5 minutes and to 1 minute left, a snack bar says
// so, once each while the student stays logged in. A course without a quota (the buffet kind)
// has no figure.

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace varnelo {

class AppManager;
class ToastService;

class CourseTimeLeft : public QObject
{
    Q_OBJECT
public:
    // Seconds left at which the student is told, largest first.
    static constexpr qint64 kWarnAtSeconds[] = {300, 60};

    CourseTimeLeft(AppManager &appManager, ToastService &toasts, QObject *parent = nullptr);

    // Seconds left for the course; none without a quota or without the course in the record.
    std::optional<qint64> secondsLeft(const QString &courseId) const;
    // "เหลือ 4:59:12"; empty without a figure.
    QString text(const QString &courseId) const;
    static QString textFor(qint64 seconds);
    // "เหลือเวลาดูคอร์สนี้อีก 5 นาที"
    static QString warningFor(qint64 thresholdSeconds);

    // The course whose video plays now, or none: only its figure is warned about.
    void setPlayingCourse(const QString &courseId);

Q_SIGNALS:
    // A figure may have changed.
    void changed();

private:
    void warnIfDue();

    AppManager &m_appManager;
    ToastService &m_toasts;
    QString m_playingCourse;
    // Course id and threshold already told, for this login.
    QSet<QString> m_told;
};

} // namespace varnelo
