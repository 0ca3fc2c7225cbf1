/*
 * Runs the full-screen controls on an engine that belongs to the inline player, keeping its own
 * copy of position, speed and volume. The constructor pushes the starting values into the engine
 * and then subscribes to its signals, which keep the copy current. The setters update copy and
 * engine together, and close() ends the subscriptions and hands the copy back. Once closed, the
 * controls do nothing.
 */
#include "player/FullscreenPlayer.h"

#include "core/ClientError.h"
#include "core/Json.h"
#include "core/LogChannels.h"
#include "player/PlayerEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace varnelo {

FullscreenPlayer::FullscreenPlayer(PlayerEngine *engine, double position, double speed, double volume, QString email,
                                   QString courseId, Clock &clock, ExitHandler onExit, QObject *parent)
    : PlayerControls(parent)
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
    followQuality(m_engine);
    m_subscriptions << connect(m_engine, &PlayerEngine::positionChanged, this, [this](double seconds) {
        m_position = seconds;
        Q_EMIT positionChanged();
        Q_EMIT timeChanged();
    });
    m_subscriptions << connect(m_engine, &PlayerEngine::volumeChanged, this, [this](double volume) {
        // From the engine's 0 to 100 down to 0 to 1: 40 becomes 0.4.
        m_volume = volume / 100;
        Q_EMIT volumeChanged();
    });
    // Only a cue to draw again: the length and the playing flag are read from the engine.
    m_subscriptions << connect(m_engine, &PlayerEngine::durationChanged, this, [this] {
        Q_EMIT durationChanged();
        Q_EMIT timeChanged();
    });
    m_subscriptions << connect(m_engine, &PlayerEngine::playingChanged, this, &FullscreenPlayer::playingChanged);
}

FullscreenPlayer::~FullscreenPlayer() { close(); }

void FullscreenPlayer::applyInitial()
{
    // A failure here is only logged, so the page still opens and can be closed.
    try {
        if (!m_engine)
            throw ClientError(QStringLiteral("no video engine"));
        m_engine->seek(m_position);
        m_engine->setSpeed(m_speed);
        m_engine->setVolume(m_volume * 100);
        logs::fullscreen(QStringLiteral("🔊 Volume set to: ") + json::text(Json(m_volume * 100)));
    } catch (const std::exception &e) {
        logs::fullscreen(QStringLiteral("❌ Error: ") + failureText(e));
    }
}

void FullscreenPlayer::close()
{
    if (m_closed)
        return;
    // Set before anything else, so a close() reached again from the exit handler, from a closed()
    // handler or later from the destructor returns at once and the hand-back happens a single
    // time.
    m_closed = true;
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    if (m_onExit)
        m_onExit(m_position, m_speed, m_volume);
    Q_EMIT closed();
}

// m_engine is a QPointer and turns null if the engine is deleted first; the length is then 0 and
// the page counts as not playing.
double FullscreenPlayer::duration() const { return m_engine ? m_engine->duration() : 0; }

bool FullscreenPlayer::isPlaying() const { return m_engine && m_engine->isPlaying(); }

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

void FullscreenPlayer::setSpeed(double speed)
{
    // NaN needs the finite test, as it would pass the comparison with 0.
    if (m_closed || !m_engine || !std::isfinite(speed) || speed <= 0)
        return;
    m_speed = speed;
    m_engine->setSpeed(speed);
    rememberSpeed(m_speed);
    Q_EMIT speedChanged();
}

void FullscreenPlayer::setVolume(double volume)
{
    if (m_closed || !m_engine || !std::isfinite(volume))
        return;
    // A negative value becomes exactly 0, which is what isMuted() tests for.
    m_volume = std::clamp(volume, 0.0, 1.0);
    m_engine->setVolume(m_volume * 100);
    rememberVolume(m_volume);
    Q_EMIT volumeChanged();
}

} // namespace varnelo
