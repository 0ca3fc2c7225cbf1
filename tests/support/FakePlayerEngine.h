#pragma once
// An engine that plays nothing: it records the calls the player logic makes and lets a test
// emit the reports a real engine would send. Every living instance is counted, so a test can
// see that no engine is left decoding.

#include "player/PlayerEngine.h"

#include <QStringList>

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

    void open(const QUrl &url, std::optional<double> startSeconds) override
    {
        calls << QStringLiteral("open");
        openedUrl = url;
        openedAt = startSeconds;
    }
    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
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
    bool hasEnded() const override { return false; }
    QString error() const override { return m_error; }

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
    // Opened and playing from the start position, as a real engine does by itself.
    void startPlaying(double duration = 600)
    {
        reportLoaded();
        reportDuration(duration);
        reportPosition(openedAt.value_or(0));
        reportPlaying(true);
    }

    QStringList calls;
    QUrl openedUrl;
    std::optional<double> openedAt;

private:
    double m_position = 0;
    double m_duration = 0;
    bool m_playing = false;
    double m_volume = 100;
    double m_speed = 1;
    bool m_loaded = false;
    QString m_error;
};

} // namespace varnelo::test
