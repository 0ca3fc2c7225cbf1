#include "player/FullscreenPlayer.h"

#include "core/ClientError.h"
#include "core/Json.h"
#include "core/Log.h"
#include "player/PlayerEngine.h"
#include "player/PlayerFormat.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace varnelo {

FullscreenPlayer::FullscreenPlayer(PlayerEngine *engine, double position, double speed, double volume, QString email,
                                   QString courseId, Clock &clock, ExitHandler onExit, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_email(std::move(email))
    , m_courseId(std::move(courseId))
    , m_clock(clock)
    , m_onExit(std::move(onExit))
    , m_position(position)
    , m_speed(speed)
    , m_volume(volume)
{
    applyInitial();
    if (!m_engine)
        return;
    m_subscriptions << connect(m_engine, &PlayerEngine::positionChanged, this, [this](double seconds) {
        m_position = seconds;
        Q_EMIT positionChanged();
        Q_EMIT timeChanged();
    });
    m_subscriptions << connect(m_engine, &PlayerEngine::volumeChanged, this, [this](double volume) {
        m_volume = volume / 100;
        Q_EMIT volumeChanged();
    });
    // Only a cue to draw again: the length and the playing flag are read from the engine.
    m_subscriptions << connect(m_engine, &PlayerEngine::durationChanged, this, [this] {
        Q_EMIT engineStateChanged();
        Q_EMIT timeChanged();
    });
    m_subscriptions << connect(m_engine, &PlayerEngine::playingChanged, this, &FullscreenPlayer::engineStateChanged);
}

FullscreenPlayer::~FullscreenPlayer() { close(); }

void FullscreenPlayer::applyInitial()
{
    try {
        if (!m_engine)
            throw ClientError(QStringLiteral("no video engine"));
        m_engine->seek(m_position);
        m_engine->setSpeed(m_speed);
        m_engine->setVolume(m_volume * 100);
        Log::line(QStringLiteral("[Fullscreen] 🔊 Volume set to: ") + json::text(Json(m_volume * 100)));
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("[Fullscreen] ❌ Error: ") + failureText(e));
    }
}

void FullscreenPlayer::close()
{
    if (m_closed)
        return;
    m_closed = true;
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    if (m_onExit)
        m_onExit(m_position, m_speed, m_volume);
    Q_EMIT closed();
}

double FullscreenPlayer::duration() const { return m_engine ? m_engine->duration() : 0; }

bool FullscreenPlayer::isPlaying() const { return m_engine && m_engine->isPlaying(); }

QString FullscreenPlayer::timeText() const { return PlayerFormat::timeText(m_position, duration()); }

double FullscreenPlayer::progress() const { return PlayerFormat::progress(m_position, duration()); }

int FullscreenPlayer::speedIndex() const { return int(PlayerFormat::speeds().indexOf(m_speed)); }

QStringList FullscreenPlayer::speedOptions() const { return PlayerFormat::speedTexts(); }

QString FullscreenPlayer::volumeSymbol() const
{
    return m_volume == 0 ? QStringLiteral("muted") : QStringLiteral("high");
}

void FullscreenPlayer::togglePlayPause()
{
    if (m_closed || !m_engine)
        return;
    if (m_engine->isPlaying())
        m_engine->pause();
    else
        m_engine->play();
}

void FullscreenPlayer::seekTo(double seconds)
{
    if (m_closed || !m_engine)
        return;
    m_engine->seek(seconds);
    m_position = seconds;
    Q_EMIT positionChanged();
    Q_EMIT timeChanged();
}

void FullscreenPlayer::seekToFraction(double fraction) { seekTo(PlayerFormat::seekTarget(fraction, duration())); }

void FullscreenPlayer::seekBy(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    double target = std::max(0.0, m_position + seconds);
    if (duration() > 0)
        target = std::min(target, duration());
    seekTo(target);
}

void FullscreenPlayer::setSpeed(double speed)
{
    if (m_closed || !m_engine || !std::isfinite(speed) || speed <= 0)
        return;
    m_speed = speed;
    m_engine->setSpeed(speed);
    Q_EMIT speedChanged();
}

void FullscreenPlayer::setSpeedIndex(int index)
{
    if (index >= 0 && index < PlayerFormat::speeds().size())
        setSpeed(PlayerFormat::speeds().at(index));
}

void FullscreenPlayer::setVolume(double volume)
{
    if (m_closed || !m_engine || !std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0, 1.0);
    m_engine->setVolume(m_volume * 100);
    Q_EMIT volumeChanged();
}

void FullscreenPlayer::changeVolumeBy(double step) { setVolume(m_volume + step); }

void FullscreenPlayer::toggleMute() { setVolume(m_volume == 0 ? 1.0 : 0.0); }

} // namespace varnelo
