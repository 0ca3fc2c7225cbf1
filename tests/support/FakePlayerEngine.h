#pragma once
// An engine that plays nothing: it records the calls the player logic makes and lets a test
// emit the reports a real engine would send. Every living instance is counted, so a test can
// see that no engine is left decoding.

#include "player/PlayerEngine.h"

#include <QStringList>
#include <algorithm>

namespace varnelo::test {

class FakePlayerEngine final : public PlayerEngine
{
    Q_OBJECT
public:
    explicit FakePlayerEngine(QObject *parent = nullptr)
        : PlayerEngine(parent)
    {
        ++alive();
    }
    ~FakePlayerEngine() override { --alive(); }

    // Engines that exist now, in the whole test program.
    static int &alive()
    {
        static int count = 0;
        return count;
    }

    void open(const QUrl &url, std::optional<double> startSeconds, bool paused = false) override
    {
        calls << (paused ? QStringLiteral("open paused") : QStringLiteral("open"));
        openedUrl = url;
        openedAt = startSeconds;
        setPaused(paused);
    }
    void reopen(double startSeconds) override
    {
        calls << QStringLiteral("reopen %1").arg(startSeconds);
        reopenedAt << startSeconds;
    }
    void play() override
    {
        calls << QStringLiteral("play");
        setPaused(false);
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        setPaused(true);
    }
    void seek(double seconds) override
    {
        calls << QStringLiteral("seek %1").arg(seconds);
        reportPosition(seconds);
    }
    void setSpeed(double rate) override
    {
        calls << QStringLiteral("speed %1").arg(rate);
        m_speed = rate;
        Q_EMIT speedChanged(rate);
    }
    void setVolume(double volume) override
    {
        calls << QStringLiteral("volume %1").arg(volume);
        m_volume = volume;
        Q_EMIT volumeChanged(volume);
    }

    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool isPlaying() const override { return m_playing; }
    double volume() const override { return m_volume; }
    double speed() const override { return m_speed; }
    bool isLoaded() const override { return m_loaded; }
    bool hasEnded() const override { return m_ended; }
    QString error() const override { return m_error; }
    bool isPaused() const override { return m_paused; }
    bool isInterrupted() const override { return m_interrupted; }
    bool isBuffering() const override { return m_buffering; }
    QList<int> variantHeights() const override { return m_variantHeights; }
    int chosenVariant() const override { return m_chosenVariant; }
    // Recorded, and taken as a real engine takes it: once heights are known, the variant it
    // stands for.
    void chooseVariant(int height) override
    {
        calls << QStringLiteral("variant %1").arg(height);
        chosenVariants << height;
        m_wantedVariant = std::max(0, height);
        setChosenVariant(m_variantHeights.isEmpty() ? m_wantedVariant : variantFor(m_variantHeights, m_wantedVariant));
    }
    int playingHeight() const override { return m_playingHeight; }

    // What a real engine reports.
    void reportLoaded()
    {
        m_loaded = true;
        Q_EMIT loadedChanged(true);
    }
    void reportDuration(double seconds)
    {
        m_duration = seconds;
        Q_EMIT durationChanged(seconds);
    }
    void reportPosition(double seconds)
    {
        m_position = seconds;
        Q_EMIT positionChanged(seconds);
    }
    void reportPlaying(bool playing)
    {
        m_playing = playing;
        Q_EMIT playingChanged(playing);
    }
    void reportError(const QString &error)
    {
        m_error = error;
        Q_EMIT errorChanged(error);
    }
    // The network failed the stream: it stops playing at the place reached.
    void reportInterrupted()
    {
        reportPlaying(false);
        m_loaded = false;
        m_interrupted = true;
        Q_EMIT interruptedChanged(true);
    }
    // A reopen worked: playing again from where it was opened.
    void reportReopened()
    {
        m_interrupted = false;
        Q_EMIT interruptedChanged(false);
        reportLoaded();
        if (!reopenedAt.isEmpty())
            reportPosition(reopenedAt.last());
        if (!m_paused)
            reportPlaying(true);
    }
    void reportReopenFailed() { Q_EMIT reopenFailed(); }
    void reportBuffering(bool buffering)
    {
        m_buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    }
    void reportEnded(bool ended)
    {
        m_ended = ended;
        Q_EMIT endedChanged(ended);
    }
    // The stream's master playlist was read: heights highest first (empty: one variant or
    // none). The choice made so far is mapped onto them.
    void reportVariants(const QList<int> &heights)
    {
        m_variantHeights = heights;
        Q_EMIT variantsChanged();
        setChosenVariant(heights.isEmpty() ? m_wantedVariant : variantFor(heights, m_wantedVariant));
    }
    void reportPlayingHeight(int height)
    {
        m_playingHeight = height;
        Q_EMIT playingHeightChanged();
    }
    // Opened and playing from the start position, as a real engine does by itself.
    void startPlaying(double duration = 600)
    {
        reportLoaded();
        reportDuration(duration);
        reportPosition(openedAt.value_or(0));
        if (!m_paused)
            reportPlaying(true);
    }

    QStringList calls;
    QUrl openedUrl;
    std::optional<double> openedAt;
    QList<double> reopenedAt;
    // Every chooseVariant() height, in order.
    QList<int> chosenVariants;

private:
    double m_position = 0;
    double m_duration = 0;
    bool m_playing = false;
    double m_volume = 100;
    double m_speed = 1;
    bool m_loaded = false;
    bool m_paused = false;
    bool m_interrupted = false;
    bool m_buffering = false;
    bool m_ended = false;
    QString m_error;
    QList<int> m_variantHeights;
    int m_wantedVariant = 0;
    int m_chosenVariant = 0;
    int m_playingHeight = 0;

    void setChosenVariant(int height)
    {
        if (m_chosenVariant == height)
            return;
        m_chosenVariant = height;
        Q_EMIT chosenVariantChanged();
    }

    void setPaused(bool paused)
    {
        if (m_paused == paused)
            return;
        m_paused = paused;
        Q_EMIT pausedChanged(paused);
    }
};

} // namespace varnelo::test
