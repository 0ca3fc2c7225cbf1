/*
 * Drives one chapter's engine and turns its signals into the state the controls show, the viewing
 * reports and the attempts to reconnect. The engine's playing signal starts and stops tracking,
 * while its interrupted and reopenFailed signals drive a retry timer with a growing delay. The
 * full-screen page works on the same engine and hands position, speed and volume back through a
 * callback. dispose() ends all of this, and the engine handlers and controls test m_disposed so
 * that a late call changes nothing.
 */
#include "player/DesktopVideoPlayer.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Json.h"
#include "core/LogChannels.h"
#include "monitoring/HeartbeatService.h"
#include "player/CourseTimeLeft.h"
#include "player/FullscreenPlayer.h"
#include "player/PlayerEngine.h"
#include "player/PlayerPreferences.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

namespace varnelo {

DesktopVideoPlayer::DesktopVideoPlayer(PlayerInputs inputs, PlaybackDependencies deps, QObject *parent)
    : PlayerControls(parent)
    , m_inputs(std::move(inputs))
    , m_deps(std::move(deps))
{
    setPreferences(m_deps.preferences);
    if (m_deps.createEngine)
        m_engine = m_deps.createEngine(this);
    // A player made in place of another takes over its rate and volume.
    const PlayerSettings &settings = m_inputs.settings;
    // The finite test comes first because clamp lets NaN through: NaN or infinity gives 1.0, and
    // so does 1.4 by clamping.
    m_volume = std::isfinite(settings.volume) ? std::clamp(settings.volume, 0.0, 1.0) : 1.0;
    m_speed = std::isfinite(settings.speed) && settings.speed > 0 ? settings.speed : 1.0;
    logs::desktopVideoPlayer(QStringLiteral("🔊 Initial volume: ") + json::text(Json(m_volume)));
    // The listeners are connected before open(), so a signal the engine emits while opening is not
    // lost.
    setupListeners();
    followQuality(m_engine);
    // The quality the student keeps applies from the stream's first segment.
    if (m_engine && m_deps.preferences && m_deps.preferences->quality() != 0)
        m_engine->chooseVariant(m_deps.preferences->quality());
    if (m_deps.timeLeft) {
        connect(m_deps.timeLeft, &CourseTimeLeft::changed, this, &DesktopVideoPlayer::showTimeLeft);
        showTimeLeft();
    }
    open();
    // From here the lifecycle holds this object as an observer; dispose() has to remove it before
    // the object goes.
    m_deps.lifecycle.addObserver(this);
}

void DesktopVideoPlayer::showTimeLeft()
{
    // The full-screen page keeps its own copy of the text, so both are set here; without a
    // time-left service the text is empty.
    const QString text = m_deps.timeLeft ? m_deps.timeLeft->text(m_inputs.courseId) : QString();
    setTimeLeftText(text);
    if (m_fullscreen)
        m_fullscreen->setTimeLeftText(text);
}

DesktopVideoPlayer::~DesktopVideoPlayer() { dispose(); }

void DesktopVideoPlayer::dispose()
{
    if (m_disposed)
        return;
    // The page closes while m_disposed is still false: its hand-back runs through
    // onFullscreenExit(), which ignores a disposed player, so closing later would lose the last
    // position, speed and volume.
    if (m_fullscreen)
        m_fullscreen->close();
    stopTracking();
    if (m_retryTimer)
        m_retryTimer->deleteLater();
    m_retryTimer.clear();
    m_disposed = true;
    m_deps.lifecycle.removeObserver(this);
    // m_engine is null before engineChanged goes out, so whoever handles the signal already gets
    // null from engine(). Disconnecting first keeps the engine's last signals from reaching this
    // player.
    if (PlayerEngine *engine = std::exchange(m_engine, nullptr)) {
        engine->disconnect(this);
        // The video item lets go of the engine before it is deleted.
        Q_EMIT engineChanged();
        delete engine;
    }
    logs::desktopVideoPlayer(QStringLiteral("🗑️ Player disposed"));
}

// ---- the engine's reports ----

void DesktopVideoPlayer::setupListeners()
{
    if (!m_engine)
        return;
    connect(m_engine, &PlayerEngine::positionChanged, this, [this](double seconds) {
        if (!m_disposed)
            setPosition(seconds);
    });
    connect(m_engine, &PlayerEngine::durationChanged, this, [this](double seconds) {
        // Written as a negated comparison so that NaN is turned away together with zero and
        // negative lengths.
        if (m_disposed || !(seconds > 0))
            return;
        m_duration = seconds;
        Q_EMIT durationChanged();
        Q_EMIT timeChanged();
    });
    connect(m_engine, &PlayerEngine::playingChanged, this, [this](bool playing) {
        if (m_disposed)
            return;
        m_isPlaying = playing;
        // Opening ends before updateWaiting() runs, because buffering counts as waiting only once
        // the stream is open.
        if (playing)
            finishOpening();
        updateWaiting();
        Q_EMIT playingChanged();
        if (playing) {
            // Read before startTracking() sets the flag: a repeated playing signal while tracking
            // is on then sends no second start report or forced heartbeat.
            const bool wasOff = !m_isTracking;
            startTracking();
            if (wasOff)
                sendImmediateStartEvents();
        } else {
            stopTracking();
        }
    });
    connect(m_engine, &PlayerEngine::volumeChanged, this, [this](double volume) {
        if (m_disposed)
            return;
        // The engine counts volume from 0 to 100 and the controls from 0 to 1, so 65 becomes 0.65.
        m_volume = volume / 100;
        Q_EMIT volumeChanged();
    });
    connect(m_engine, &PlayerEngine::loadedChanged, this, [this](bool loaded) {
        if (!m_disposed && loaded)
            finishOpening();
    });
    connect(m_engine, &PlayerEngine::interruptedChanged, this, [this](bool interrupted) {
        if (!m_disposed)
            onInterrupted(interrupted);
    });
    // A failed attempt books the next one, with the delay that scheduleReopen() has already
    // doubled.
    connect(m_engine, &PlayerEngine::reopenFailed, this, [this] {
        if (!m_disposed)
            scheduleReopen();
    });
    connect(m_engine, &PlayerEngine::bufferingChanged, this, [this] {
        if (!m_disposed)
            updateWaiting();
    });
    connect(m_engine, &PlayerEngine::endedChanged, this, [this](bool ended) {
        if (m_disposed || m_isFinished == ended)
            return;
        m_isFinished = ended;
        if (ended)
            logs::desktopVideoPlayer(QStringLiteral("🏁 Played to the end"));
        Q_EMIT finishedChanged();
    });
    connect(m_engine, &PlayerEngine::errorChanged, this, [this](const QString &error) {
        if (m_disposed || error.isEmpty())
            return;
        logs::desktopVideoPlayer(QStringLiteral("❌ Failed to open video: ") + error);
        finishOpening(error);
    });
}

void DesktopVideoPlayer::open()
{
    // A missing engine and a refused address are thrown so that they end in the same place as an
    // engine failure: logged, and shown through openError.
    try {
        if (!m_engine)
            throw ClientError(QStringLiteral("no video engine"));
        // Whatever the engine, nothing but an https address reaches it.
        if (!PlayerEngine::isPlayableAddress(m_inputs.videoUrl))
            throw ClientError(QStringLiteral("not an https address"));
        // The engine applies the start position as it opens the stream; a player that takes
        // over a paused one stays paused.
        m_engine->open(m_inputs.videoUrl, m_inputs.startPosition, m_inputs.settings.paused);
        m_engine->setVolume(m_volume * 100);
        logs::desktopVideoPlayer(QStringLiteral("🔊 Player volume set to: ") + json::text(Json(m_volume * 100)));
        if (m_speed != 1.0)
            m_engine->setSpeed(m_speed);
    } catch (const std::exception &e) {
        logs::desktopVideoPlayer(QStringLiteral("❌ Failed to open video: ") + failureText(e));
        finishOpening(failureText(e));
    }
}

// May be called repeatedly: playing and loaded both end the opening, but openingChanged goes out
// only when the opening flag falls or a different error arrives. An error once stored stays, as a
// later call without one does not clear it.
void DesktopVideoPlayer::finishOpening(const QString &error)
{
    const bool changed = m_isOpening || (!error.isEmpty() && m_openError != error);
    m_isOpening = false;
    if (!error.isEmpty())
        m_openError = error;
    if (changed)
        Q_EMIT openingChanged();
}

void DesktopVideoPlayer::setPosition(double seconds)
{
    m_position = seconds;
    Q_EMIT positionChanged();
    Q_EMIT timeChanged();
}

// ---- an interrupted stream ----

void DesktopVideoPlayer::updateWaiting()
{
    // An interruption counts even during opening, but buffering does not, since the opening has
    // its own cover.
    const bool waiting =
        m_engine && !m_disposed && (m_engine->isInterrupted() || (m_engine->isBuffering() && !m_isOpening));
    if (waiting == m_isWaiting)
        return;
    m_isWaiting = waiting;
    Q_EMIT waitingChanged();
}

void DesktopVideoPlayer::onInterrupted(bool interrupted)
{
    // Both directions reset the delay and drop the pending timer: a new interruption starts again
    // from 1 s, and after a reconnection no old attempt is left to fire.
    m_retryDelayMs = kFirstRetryMs;
    if (m_retryTimer)
        m_retryTimer->deleteLater();
    m_retryTimer.clear();
    if (interrupted) {
        logs::desktopVideoPlayer(QStringLiteral("🔌 Connection lost at ")
                                 + QString::number(qint64(std::trunc(m_position)))
                                 + QStringLiteral("s - waiting to reconnect"));
        m_reopenAttempts = 0;
        scheduleReopen();
    } else {
        logs::desktopVideoPlayer(QStringLiteral("✅ Reconnected at ") + QString::number(qint64(std::trunc(m_position)))
                                 + QLatin1Char('s'));
    }
    updateWaiting();
}

void DesktopVideoPlayer::scheduleReopen()
{
    if (m_disposed || !m_engine || !m_engine->isInterrupted())
        return;
    // Replacing the earlier timer keeps at most one attempt pending.
    if (m_retryTimer)
        m_retryTimer->deleteLater();
    // The delay is taken before it is doubled, so failures in a row wait 1000, 2000, 4000, 8000
    // and then 8000 ms each time.
    const qint64 delay = m_retryDelayMs;
    m_retryDelayMs = std::min(m_retryDelayMs * 2, kLongestRetryMs);
    m_retryTimer = m_deps.clock.after(delay, this, [this] { reopenNow(); });
}

void DesktopVideoPlayer::reopenNow()
{
    // retryNow() also comes here ahead of the timer, so the pending one is dropped to avoid a
    // second attempt right behind this one.
    if (m_retryTimer)
        m_retryTimer->deleteLater();
    m_retryTimer.clear();
    if (m_disposed || !m_engine || !m_engine->isInterrupted())
        return;
    ++m_reopenAttempts;
    logs::desktopVideoPlayer(QStringLiteral("🔄 Reconnecting at ") + QString::number(qint64(std::trunc(m_position)))
                             + QStringLiteral("s (attempt ") + QString::number(m_reopenAttempts) + QLatin1Char(')'));
    // m_position still holds the last position reported or sought, so the stream resumes there and
    // a seek made while waiting is respected.
    m_engine->reopen(m_position);
}

void DesktopVideoPlayer::retryNow()
{
    if (m_disposed || !m_engine || !m_engine->isInterrupted())
        return;
    logs::desktopVideoPlayer(QStringLiteral("📶 Network is back"));
    // Reset first, so that if this attempt fails the next follows after 1 s and not after the
    // delay grown while the network was away.
    m_retryDelayMs = kFirstRetryMs;
    reopenNow();
}

// ---- reports ----

void DesktopVideoPlayer::startTracking()
{
    // Keeps a single report timer; the heartbeat and the playing course are switched here and
    // switched back in stopTracking(), so the two must stay in step.
    if (m_isTracking)
        return;
    m_isTracking = true;
    m_deps.heartbeat.setWatchingVideo(true);
    if (m_deps.timeLeft)
        m_deps.timeLeft->setPlayingCourse(m_inputs.courseId);
    // This timer covers the repeats only; the report at the start comes from
    // sendImmediateStartEvents().
    m_trackingTimer = m_deps.clock.every(kReportIntervalMs, this, [this] { sendPosition(); });
}

void DesktopVideoPlayer::stopTracking()
{
    if (!m_isTracking)
        return;
    m_isTracking = false;
    m_deps.heartbeat.setWatchingVideo(false);
    if (m_deps.timeLeft)
        m_deps.timeLeft->setPlayingCourse({});
    if (m_trackingTimer) {
        // Stopped at once because deleteLater() waits for the event loop, and a tick could still
        // arrive before then.
        m_trackingTimer->stop();
        m_trackingTimer->deleteLater();
    }
    m_trackingTimer.clear();
}

void DesktopVideoPlayer::sendPosition()
{
    if (m_isPlaying && m_isTracking)
        report();
}

void DesktopVideoPlayer::sendImmediateStartEvents()
{
    report();
    m_deps.heartbeat.forceSendHeartbeat(); // not awaited: it runs beside the first report
}

void DesktopVideoPlayer::report()
{
    if (!m_deps.sendPlayingEvent)
        return;
    try {
        // Reports carry whole seconds, rounded down: 61.9 is sent as 61, and a negative or
        // non-finite position as 0, which also avoids converting NaN to an integer.
        const double whole = std::trunc(m_position);
        const qint64 seconds = std::isfinite(whole) && whole > 0 ? qint64(whole) : 0;
        m_deps.sendPlayingEvent(m_inputs.chapterId, m_inputs.courseId, seconds, m_inputs.lessonId, m_inputs.studentId,
                                this);
    } catch (...) {
        // A report that fails to start is dropped; the next tick sends the next one.
    }
}

// ---- the controls ----

std::optional<double> DesktopVideoPlayer::placeReached() const
{
    if (!m_openError.isEmpty())
        return std::nullopt;
    // Until the stream opens, m_position may still be 0: a player started at 120 s and replaced at
    // this point must pass on 120, or the student would lose their place.
    if (m_isOpening)
        return m_inputs.startPosition;
    if (m_position > 0)
        return m_position;
    return std::nullopt;
}

PlayerHandOver DesktopVideoPlayer::handOver() const
{
    // The engine's pause state is used rather than m_isPlaying, because an interrupted stream is
    // not playing although the student never paused it.
    const bool paused = m_engine ? m_engine->isPaused() : m_inputs.settings.paused;
    return PlayerHandOver{placeReached(), PlayerSettings{paused, m_speed, m_volume}};
}

void DesktopVideoPlayer::togglePlayPause()
{
    if (m_disposed || !m_engine)
        return;
    // While it waits for the network the student's choice is what the button shows and sets.
    if (m_isPlaying || (m_isWaiting && !m_engine->isPaused()))
        m_engine->pause();
    else
        m_engine->play();
}

void DesktopVideoPlayer::playAgain()
{
    if (m_disposed || !m_engine || !m_isFinished)
        return;
    logs::desktopVideoPlayer(QStringLiteral("🔁 Playing the chapter again from the start"));
    seekTo(0);
    m_engine->play();
}

void DesktopVideoPlayer::seekTo(double seconds)
{
    if (m_disposed || !m_engine)
        return;
    m_engine->seek(seconds);
    // Moves the shown position at once instead of waiting for the engine's next position signal.
    setPosition(seconds);
}

void DesktopVideoPlayer::setSpeed(double speed)
{
    if (m_disposed || !std::isfinite(speed) || speed <= 0)
        return;
    // The choice is stored before the engine is asked, so it is still shown, remembered and handed
    // over when the engine throws.
    m_speed = speed;
    try {
        if (m_engine)
            m_engine->setSpeed(speed);
    } catch (...) {
        // A rate the engine refuses leaves the choice shown.
    }
    rememberSpeed(m_speed);
    Q_EMIT speedChanged();
}

void DesktopVideoPlayer::setVolume(double volume)
{
    if (m_disposed || !std::isfinite(volume))
        return;
    // Out-of-range values are clamped rather than refused: 1.3 is kept as 1.0 and reaches the
    // engine as 100.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_engine)
        m_engine->setVolume(m_volume * 100);
    rememberVolume(m_volume);
    Q_EMIT volumeChanged();
}

void DesktopVideoPlayer::enterFullscreen()
{
    if (m_disposed || !m_engine || m_fullscreen)
        return;
    // The page can also close from its own destructor, when this player may itself be going; the
    // guarded pointer then reads null and the hand-back is skipped.
    QPointer<DesktopVideoPlayer> self(this);
    auto *page = new FullscreenPlayer(
        m_engine, m_position, m_speed, m_volume, m_inputs.email, m_inputs.courseId, m_deps.clock,
        [self](double position, double speed, double volume) {
            if (self)
                self->onFullscreenExit(position, speed, volume);
        },
        this);
    page->setPreferences(preferences());
    page->setTimeLeftText(timeLeftText());
    // The page emits this from inside its own close(), so it is deleted later and not on the spot.
    // The comparison keeps an older page from clearing a newer one.
    connect(page, &FullscreenPlayer::closed, this, [this, page] {
        if (m_fullscreen == page) {
            m_fullscreen.clear();
            Q_EMIT fullscreenChanged();
        }
        page->deleteLater();
    });
    m_fullscreen = page;
    Q_EMIT fullscreenChanged();
    Q_EMIT fullscreenRequested();
}

// Only the fields and signals change here: the page worked on the same engine, which already has
// these values, and its setters already remembered the student's choices.
void DesktopVideoPlayer::onFullscreenExit(double position, double speed, double volume)
{
    if (m_disposed)
        return;
    setPosition(position);
    m_speed = speed;
    Q_EMIT speedChanged();
    m_volume = volume;
    Q_EMIT volumeChanged();
}

// ---- the application's lifecycle ----

void DesktopVideoPlayer::didChangeAppLifecycleState(LifecycleState state)
{
    // In the background the video pauses; coming back, the student resumes it.
    if (state != LifecycleState::Hidden && state != LifecycleState::Paused)
        return;
    // A waiting stream is paused too, although isPlaying() is false for it; otherwise it could
    // start playing in the background once reconnected. A video already paused is left alone.
    if (m_disposed || !m_engine || m_engine->isPaused() || (!m_engine->isPlaying() && !m_isWaiting))
        return;
    logs::desktopVideoPlayer(QStringLiteral("⏸️ Paused: the application went to the background"));
    m_engine->pause();
}

} // namespace varnelo
