#pragma once
// What follows the end of a chapter when the lesson screen has a next one: a card that counts
// down five seconds and then opens it, as if the student had chosen it, unless they play it at
// once or cancel. A student who let two chapters follow one another without a key, a click or a
// pointer movement may have left: the third does not start by itself, a question waits for them
// instead, so nothing plays (and no quota is spent) with nobody watching. The count runs on the
// clock.

#include "core/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace varnelo {

class NextChapterOffer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson screen")

    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    // "ตอนถัดไปใน 5 วินาที"
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString nextChapterName READ nextChapterName NOTIFY stageChanged)
    Q_PROPERTY(QString questionText READ questionText CONSTANT)

public:
    enum class Stage {
        Hidden,
        CountingDown, // the card with its countdown
        Asking,       // "ยังดูอยู่หรือไม่?": waits for the student
    };
    Q_ENUM(Stage)

    static constexpr int kCountdownSeconds = 5;
    // Chapters opened by the countdown, with no sign of the student in between, before it asks.
    static constexpr int kUnattendedLimit = 2;
    static inline const QString kQuestionText = QStringLiteral("ยังดูอยู่หรือไม่?");

    // openNext opens the next chapter as if it was chosen.
    NextChapterOffer(Clock &clock, std::function<void()> openNext, QObject *parent = nullptr);

    Stage stage() const { return m_stage; }
    int secondsLeft() const { return m_secondsLeft; }
    QString countdownText() const;
    QString nextChapterName() const { return m_nextChapterName; }
    QString questionText() const { return kQuestionText; }
    int unattendedAdvances() const { return m_unattended; }

    // The chapter played to its end and nextChapterName follows it.
    void offer(const QString &nextChapterName);
    // The chapter is no longer at its end (played again, another chapter, the screen left).
    void withdraw();

    // "เล่นเลย", or "ดูต่อ" under the question: the next chapter now.
    Q_INVOKABLE void playNow();
    // "ยกเลิก": the card goes, the finished chapter stays.
    Q_INVOKABLE void cancel();
    // A key, a click or a pointer movement anywhere in the window: someone is watching.
    Q_INVOKABLE void noteActivity();

Q_SIGNALS:
    void stageChanged();
    void secondsLeftChanged();

private:
    void setStage(Stage stage);
    void setSecondsLeft(int seconds);
    void tick();
    void open();

    Clock &m_clock;
    std::function<void()> m_openNext;
    Stage m_stage = Stage::Hidden;
    int m_secondsLeft = kCountdownSeconds;
    QString m_nextChapterName;
    int m_unattended = 0;
    QPointer<ClockTimer> m_ticker;
};

} // namespace varnelo
