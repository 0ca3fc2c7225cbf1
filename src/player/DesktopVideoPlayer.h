#pragma once
// One chapter's player inside the lesson screen: opens the address on its engine, follows the
// engine's reports for the controls, and meters viewing. While the video plays it keeps the
// heartbeat at its video pace and sends a PLAYING report at once and every 15 s; a pause stops
// both, playing again restarts them with a report at once and a forced heartbeat. Seeking sends
// no report. The application going to the background pauses the video, and it never resumes by
// itself. When the network fails the stream, the player waits over the picture and opens it
// again at the place reached, after a pause that grows from 1 s to 8 s, or at once when told
// that the network is back; meanwhile it does not count as playing. dispose() (also run by
// the destructor) stops the reports and deletes the engine, so nothing keeps decoding once the
// player is gone.

#include "core/Clock.h"
#include "platform/Lifecycle.h"
#include "player/FullscreenPlayer.h"
#include "player/PlaybackDependencies.h"
#include "player/PlayerControls.h"
#include "player/PlayerEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class ClockTimer;

// The base is named with its namespace: the QML type tools look it up by the name written here.
class DesktopVideoPlayer : public varnelo::PlayerControls, public LifecycleObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen for one chapter")

    // The address is being opened: a black cover with a spinner.
    Q_PROPERTY(bool isOpening READ isOpening NOTIFY openingChanged)
    // Non-empty once the address could not be played: a black cover with "Failed to load video".
    Q_PROPERTY(QString openError READ openError NOTIFY openingChanged)

    // The stream was interrupted (or waits for data) while it played: a cover over the
    // picture with waitingText until it plays again.
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY waitingChanged)
    Q_PROPERTY(QString waitingText READ waitingText CONSTANT)
    // Played to its very end: finishedText over the last frame; play starts from 0.
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY finishedChanged)
    Q_PROPERTY(QString finishedText READ finishedText CONSTANT)

    Q_PROPERTY(bool isTracking READ isTracking NOTIFY playingChanged)

    // The full-screen page while it is shown, else null.
    Q_PROPERTY(varnelo::FullscreenPlayer *fullscreen READ fullscreen NOTIFY fullscreenChanged)

public:
    static constexpr qint64 kReportIntervalMs = 15000;
    static constexpr qint64 kFirstRetryMs = 1000;
    static constexpr qint64 kLongestRetryMs = 8000;
    static inline const QString kWaitingText = QStringLiteral("กำลังเชื่อมต่อใหม่…");
    static inline const QString kFinishedText = QStringLiteral("ดูจบแล้ว");

    DesktopVideoPlayer(PlayerInputs inputs, PlaybackDependencies deps, QObject *parent = nullptr);
    ~DesktopVideoPlayer() override;

    // Closes the full-screen page, stops the reports and deletes the engine. Runs once.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    PlayerEngine *engine() const override { return m_engine; }
    const PlayerInputs &inputs() const { return m_inputs; }
    QString email() const override { return m_inputs.email; }
    QString courseId() const override { return m_inputs.courseId; }
    Clock *clock() const override { return &m_deps.clock; }
    bool isOpening() const { return m_isOpening; }
    QString openError() const { return m_openError; }
    bool isWaiting() const { return m_isWaiting; }
    QString waitingText() const { return kWaitingText; }
    bool isFinished() const { return m_isFinished; }
    QString finishedText() const { return kFinishedText; }
    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool isPlaying() const override { return m_isPlaying; }
    bool isTracking() const { return m_isTracking; }
    double speed() const override { return m_speed; }
    double volume() const override { return m_volume; }
    FullscreenPlayer *fullscreen() const { return m_fullscreen; }
    // Where a player made anew for this chapter should start so the student keeps their place:
    // the start position until the stream has opened, then the position reached. None after an
    // open error or from the very beginning.
    std::optional<double> placeReached() const;
    // What a player made anew for this chapter takes over: the place reached, the pause, the
    // rate and the volume.
    PlayerHandOver handOver() const;
    // The network is back: an interrupted stream is opened again now, not after its pause.
    Q_INVOKABLE void retryNow();

    void togglePlayPause() override;
    // "ดูอีกครั้ง" over a finished chapter: from the beginning, playing.
    Q_INVOKABLE void playAgain();
    void seekTo(double seconds) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;
    // Opens the full-screen page on the same engine; the shell shows it on fullscreenRequested.
    Q_INVOKABLE void enterFullscreen();

    void didChangeAppLifecycleState(LifecycleState state) override;

Q_SIGNALS:
    void openingChanged();
    void fullscreenChanged();
    void fullscreenRequested();
    void waitingChanged();
    void finishedChanged();

private:
    void setupListeners();
    void showTimeLeft();
    void open();
    void finishOpening(const QString &error = {});
    void startTracking();
    void stopTracking();
    void sendPosition();
    void sendImmediateStartEvents();
    void report();
    void setPosition(double seconds);
    void onFullscreenExit(double position, double speed, double volume);
    void updateWaiting();
    void onInterrupted(bool interrupted);
    void scheduleReopen();
    void reopenNow();

    PlayerInputs m_inputs;
    PlaybackDependencies m_deps;
    PlayerEngine *m_engine = nullptr;
    bool m_isOpening = true;
    QString m_openError;
    bool m_isWaiting = false;
    bool m_isFinished = false;
    qint64 m_retryDelayMs = kFirstRetryMs;
    int m_reopenAttempts = 0;
    QPointer<ClockTimer> m_retryTimer;
    double m_position = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    bool m_isTracking = false;
    QPointer<ClockTimer> m_trackingTimer;
    double m_speed = 1.0;
    double m_volume = 1.0;
    QPointer<FullscreenPlayer> m_fullscreen;
    bool m_disposed = false;
};

} // namespace varnelo
