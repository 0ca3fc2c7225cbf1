/*
 * Drives the card shown after a chapter. offer() starts a countdown or asks, depending on how many
 * countdowns have run out since the last sign of the student; tick() and playNow() both end in
 * open(), while cancel() only takes the card away. The private setters signal only when a value
 * changes.
 */
#include "player/NextChapterOffer.h"

#include "core/LogChannels.h"

namespace varnelo {

NextChapterOffer::NextChapterOffer(Clock &clock, std::function<void()> openNext, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_openNext(std::move(openNext))
{ }

QString NextChapterOffer::countdownText() const { return QStringLiteral("ตอนถัดไปใน %1 วินาที").arg(m_secondsLeft); }

void NextChapterOffer::offer(const QString &nextChapterName)
{
    // Set ahead of the stage, since nextChapterName is announced by stageChanged and its readers
    // fetch it then.
    m_nextChapterName = nextChapterName;
    if (m_unattended >= kUnattendedLimit) {
        logs::nextChapter(QStringLiteral("⏸️ ") + QString::number(m_unattended)
                          + QStringLiteral(" chapters followed without the student: asking before the next"));
        setStage(Stage::Asking);
        return;
    }
    logs::nextChapter(QStringLiteral("⏭️ Next chapter in ") + QString::number(kCountdownSeconds)
                      + QStringLiteral(" s"));
    setSecondsLeft(kCountdownSeconds);
    if (!m_ticker) {
        m_ticker = m_clock.createTimer(this);
        connect(m_ticker, &ClockTimer::timeout, this, &NextChapterOffer::tick);
    }
    m_ticker->start(1000);
    setStage(Stage::CountingDown);
}

// Leaves m_unattended alone: open() passes through here, and a reset would keep the count from
// ever reaching the limit.
void NextChapterOffer::withdraw()
{
    if (m_ticker)
        m_ticker->stop();
    setStage(Stage::Hidden);
}

void NextChapterOffer::playNow()
{
    if (m_stage == Stage::Hidden)
        return;
    // Pressing a button is the student's own choice.
    m_unattended = 0;
    logs::nextChapter(QStringLiteral("▶️ Next chapter chosen by the student"));
    open();
}

void NextChapterOffer::cancel()
{
    if (m_stage == Stage::Hidden)
        return;
    m_unattended = 0;
    logs::nextChapter(QStringLiteral("⏹️ Next chapter cancelled"));
    withdraw();
}

void NextChapterOffer::noteActivity() { m_unattended = 0; }

void NextChapterOffer::tick()
{
    if (m_stage != Stage::CountingDown)
        return;
    // From 5, four timeouts bring the count to 1 and the fifth opens the chapter; 0 is never
    // shown.
    if (m_secondsLeft > 1) {
        setSecondsLeft(m_secondsLeft - 1);
        return;
    }
    ++m_unattended;
    logs::nextChapter(QStringLiteral("▶️ Countdown over: opening the next chapter"));
    open();
}

void NextChapterOffer::open()
{
    // The card is hidden and the ticker stopped first, so an offer() made from within the callback
    // is not undone afterwards.
    withdraw();
    if (m_openNext)
        m_openNext();
}

void NextChapterOffer::setStage(Stage stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    Q_EMIT stageChanged();
}

void NextChapterOffer::setSecondsLeft(int seconds)
{
    if (m_secondsLeft == seconds)
        return;
    m_secondsLeft = seconds;
    Q_EMIT secondsLeftChanged();
}

} // namespace varnelo
