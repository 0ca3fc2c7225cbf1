#pragma once
// The offer to resume where the student stopped. When the lesson screen opens, the course's
// last-play record is read; a place worth going back to (past the first seconds, with its start
// and finish times) is offered after a short pause. Accepting finds the lesson and chapter the
// record names and hands them on with the place; declining, or the screen going, closes it.

#include "core/Json.h"
#include "lessons/LessonNavigation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace varnelo {

class Clock;
class LessonLoader;

class ResumeOffer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson screen's logic")

    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY changed)
    Q_PROPERTY(QString chapterTitle READ chapterTitle NOTIFY changed)
    // The place as the record words it, minutes and seconds: "12:05".
    Q_PROPERTY(QString formattedPosition READ formattedPosition NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)

public:
    static constexpr qint64 kDelayMs = 500;
    static constexpr double kSignificantPositionSeconds = 10;

    // Accepted, and the chapter found: play it from the place in resume.
    using ChooseChapter = std::function<void(ChapterRef target, Json resume)>;
    // Accepted, but there is nothing to play: the student is told why.
    using ShowError = std::function<void(const QString &message)>;

    ResumeOffer(Clock &clock, LessonLoader &loader, ChooseChapter chooseChapter, ShowError showError,
                QObject *parent = nullptr);

    // Reads the course's last-play record and opens the offer when it has a place worth it.
    QCoro::Task<> load();
    // The screen is gone: the offer closes and nothing that arrives opens it again.
    void dispose();

    bool isOpen() const { return m_open; }
    QString lessonTitle() const { return m_lessonTitle; }
    QString chapterTitle() const { return m_chapterTitle; }
    QString formattedPosition() const { return m_formattedPosition; }
    double position() const { return m_position; }

    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();

Q_SIGNALS:
    void changed();

private:
    void show(const QString &chapterTitle, const QString &formattedPosition, const QString &lessonTitle,
              double position);
    void close();
    void jumpToResumePosition(double position);

    Clock &m_clock;
    LessonLoader &m_loader;
    ChooseChapter m_chooseChapter;
    ShowError m_showError;
    bool m_open = false;
    QString m_lessonTitle;
    QString m_chapterTitle;
    QString m_formattedPosition;
    double m_position = 0;
    bool m_disposed = false;
};

} // namespace varnelo
