#pragma once
// The video area of the lesson screen once a chapter is chosen. It makes sure the heartbeat
// runs before anything plays (a spinner meanwhile, trying again at the earliest every 500 ms),
// takes the chapter's own video address (never one made up from its file code; anything but
// an https address gets the error view too) and holds the player screen for the
// chapter and lesson, made anew whenever they change and disposed when replaced. It is
// attached to the video lifecycle while it exists. dispose() (also run by the destructor)
// disposes the player, so nothing keeps decoding.

#include "core/Json.h"
#include "models/ChapterModel.h"
#include "models/LessonModel.h"
#include "monitoring/VideoLifecycle.h"
#include "player/HlsPlayerScreen.h"
#include "player/PlaybackDependencies.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace varnelo {

struct VideoViewInputs
{
    QString courseId;
    LessonModel lesson;
    ChapterModel chapter;
    std::optional<Json> resumeData;
    // From a player of the same chapter made before this view (another arrangement): where
    // and how the new player starts, over the resume data.
    std::optional<PlayerHandOver> handOver = {};
};

class VideoPlayerView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson screen while its video panel shows a chapter")

    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The spinner's or the error view's two lines; empty while the player shows.
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY stateChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY stateChanged)
    Q_PROPERTY(QString currentChapterId READ currentChapterId NOTIFY chapterChanged)
    // The fixed label over the player: the student's e-mail address, empty without a record.
    Q_PROPERTY(QString watermarkText READ watermarkText CONSTANT)
    // The player screen while the state is "player", else null.
    Q_PROPERTY(varnelo::HlsPlayerScreen *player READ player NOTIFY playerChanged)

public:
    // What the video area shows.
    enum class State {
        Preparing, // a spinner while the heartbeat starts
        Error,     // the error view with its retry button
        Player,    // the player screen
    };
    Q_ENUM(State)

    static constexpr qint64 kHeartbeatRetryMs = 500;

    VideoPlayerView(VideoViewInputs inputs, PlaybackDependencies deps, QObject *parent = nullptr);
    ~VideoPlayerView() override;

    // The lesson screen's current choice. Another chapter logs the change and rebuilds; the
    // same chapter and lesson leave the running player as it is.
    void setInputs(VideoViewInputs inputs);
    // Works out what the view shows again ("redraw"); also the error view's "ลองใหม่".
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retry() { refresh(); }
    // Runs once.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    State state() const { return m_state; }
    QString statusTitle() const;
    QString statusMessage() const;
    QString currentChapterId() const { return m_currentChapterId; }
    QString watermarkText() const { return m_watermarkText; }
    HlsPlayerScreen *player() const { return m_player; }
    // The current player played its chapter to the end.
    bool isFinished() const;
    // The place the current player has reached in its chapter, if any (see DesktopVideoPlayer).
    std::optional<double> placeReached() const;
    // What the current player hands to one made in its place, if there is a player.
    std::optional<PlayerHandOver> handOver() const;
    // The network watch saw the network come back.
    void networkRestored();
    const VideoViewInputs &inputs() const { return m_inputs; }
    bool isLifecycleInitialized() const { return m_lifecycle.isLifecycleInitialized(); }

    // The chapter's videoPath as an address, when it is non-empty text.
    static std::optional<QUrl> videoUrlFromChapter(const ChapterModel &chapter);
    // From resume data: "vdo_current_time" when "should_resume" is true and it is a number.
    static std::optional<double> resumePosition(const std::optional<Json> &resumeData);

Q_SIGNALS:
    void stateChanged();
    // Another chapter: the entrance slide starts again.
    void chapterChanged();
    void playerChanged();
    void finishedChanged();

private:
    void startHeartbeatServiceIfNeeded();
    QCoro::Task<> startHeartbeat();
    int courseIndexOf(const QString &courseId) const;
    void tellHeartbeatWhatPlays();
    void setState(State state);
    void showPlayer(const QUrl &url);
    // How a new player starts when no player of this chapter hands over: at the speed and volume
    // the student keeps.
    PlayerSettings keptSettings() const;
    void dropPlayer();

    VideoViewInputs m_inputs;
    PlaybackDependencies m_deps;
    VideoLifecycleMixin m_lifecycle;
    QString m_currentChapterId;
    QString m_watermarkText;
    QString m_studentId;
    State m_state = State::Preparing;
    HlsPlayerScreen *m_player = nullptr;
    bool m_heartbeatStarting = false;
    std::optional<QDateTime> m_lastHeartbeatAttempt;
    bool m_disposed = false;
};

} // namespace varnelo
