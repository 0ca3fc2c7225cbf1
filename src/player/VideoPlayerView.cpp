/*
 * Decides what the video area shows and owns the player screen behind it. Construction, new
 * inputs, a retry and the end of a heartbeat attempt all lead to refresh(), which tests in order:
 * heartbeat running, address present, address playable. The first test that fails drops the player
 * and sets the spinner or the error state; when all pass, showPlayer() keeps or replaces the
 * player. An inactive heartbeat is started by a coroutine that calls refresh() again after a
 * pause, so the view moves on without the user. After dispose() none of these paths builds
 * anything.
 */
#include "player/VideoPlayerView.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "monitoring/HeartbeatService.h"
#include "player/HlsPlayerScreen.h"
#include "player/PlayerEngine.h"
#include "player/PlayerPreferences.h"
#include "session/AppManager.h"

#include <QPointer>
#include <QUrl>
#include <exception>

namespace varnelo {

namespace {

QString optionalText(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

// An address from the server, written the way our log writes addresses.
QString optionalAddress(const std::optional<QString> &value)
{
    return value ? Log::maskUrl(*value) : QStringLiteral("null");
}

} // namespace

// m_lifecycle is built from m_deps, not from the moved-from parameter, so m_deps must stay
// declared before m_lifecycle in the class.
VideoPlayerView::VideoPlayerView(VideoViewInputs inputs, PlaybackDependencies deps, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_deps(std::move(deps))
    , m_lifecycle(m_deps.videoLifecycle, QStringLiteral("VideoPlayerView"))
{
    const auto &user = m_deps.appManager.userData();
    m_watermarkText = user ? user->email : QString();
    m_studentId = user ? user->studentId : QStringLiteral("unknown");
    m_lifecycle.initializeVideoLifecycle();
    m_currentChapterId = m_inputs.chapter.id;
    refresh();
}

VideoPlayerView::~VideoPlayerView() { dispose(); }

void VideoPlayerView::dispose()
{
    if (m_disposed)
        return;
    // Set before the player is dropped: dropPlayer() emits signals, and a handler that calls
    // refresh() or setInputs() must not build a new player.
    m_disposed = true;
    m_lifecycle.disposeVideoLifecycle();
    m_currentChapterId.clear();
    dropPlayer();
}

void VideoPlayerView::setInputs(VideoViewInputs inputs)
{
    if (m_disposed)
        return;
    // Compared before m_inputs is overwritten. With the same key the new resume data and hand-over
    // are still stored, but they matter only to a player made later.
    const bool sameKey = inputs.chapter.id == m_inputs.chapter.id && inputs.lesson.id == m_inputs.lesson.id;
    const QString newId = inputs.chapter.id;
    m_inputs = std::move(inputs);
    if (sameKey)
        return;
    // The same chapter id under another lesson gets here too: it needs a new player but does not
    // count as a chapter change.
    if (newId != m_currentChapterId) {
        logs::videoPlayer(QStringLiteral("🔄 Chapter changed from ") + m_currentChapterId + QStringLiteral(" to ")
                          + newId + QStringLiteral(" - rebuilding video player"));
        m_currentChapterId = newId;
        Q_EMIT chapterChanged();
    }
    refresh();
}

QString VideoPlayerView::statusTitle() const
{
    if (m_state == State::Preparing)
        return QStringLiteral("🔄 กำลังเตรียมระบบ...");
    if (m_state == State::Error)
        return QStringLiteral("ไม่สามารถเล่นวีดีโอได้");
    return {};
}

QString VideoPlayerView::statusMessage() const
{
    if (m_state == State::Preparing)
        return QStringLiteral("กรุณารอสักครู่");
    if (m_state == State::Error)
        return QStringLiteral("ไม่พบ URL วีดีโอสำหรับตอนนี้");
    return {};
}

void VideoPlayerView::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

// ---- what the view shows ----

void VideoPlayerView::refresh()
{
    if (m_disposed)
        return;
    // The heartbeat is tested on each refresh, so a player already showing is dropped as well if
    // the heartbeat has stopped by then.
    if (!m_deps.heartbeat.isActive()) {
        startHeartbeatServiceIfNeeded();
        dropPlayer();
        setState(State::Preparing);
        return;
    }
    tellHeartbeatWhatPlays();
    const ChapterModel &chapter = m_inputs.chapter;
    logs::videoPlayer(QStringLiteral("🔍 DEBUG Chapter data:"));
    logs::videoPlayer(QStringLiteral("  - id: ") + chapter.id);
    logs::videoPlayer(QStringLiteral("  - name: ") + chapter.name);
    logs::videoPlayer(QStringLiteral("  - videoPath: ") + optionalAddress(chapter.videoPath));
    logs::videoPlayer(QStringLiteral("  - videoFileCode: ") + optionalText(chapter.videoFileCode));
    logs::videoPlayer(QStringLiteral("  - videoCoverPath: ") + optionalAddress(chapter.videoCoverPath));
    logs::videoPlayer(QStringLiteral("  - pdfPath: ") + optionalAddress(chapter.pdfPath));
    const std::optional<QUrl> url = videoUrlFromChapter(chapter);
    if (!url) {
        logs::videoPlayer(QStringLiteral("❌ No chapter_video_path from server for chapter: ") + chapter.name);
        logs::videoPlayer(QStringLiteral("❌ Server must send chapter_video_path, not construct fake URLs!"));
        dropPlayer();
        setState(State::Error);
        return;
    }
    logs::videoPlayer(QStringLiteral("✅ Using chapter_video_path from server: ") + Log::maskUrl(*chapter.videoPath));
    // Tested before a player is made, so an address the engine would refuse ends in the error view
    // instead of a player that reports an error.
    if (!PlayerEngine::isPlayableAddress(*url)) {
        logs::videoPlayer(QStringLiteral("❌ chapter_video_path is not an https address for chapter: ") + chapter.name);
        dropPlayer();
        setState(State::Error);
        return;
    }
    // The player is made before the state changes, so whoever reacts to stateChanged already finds
    // it. The failing branches likewise drop it before they leave the Player state.
    showPlayer(*url);
    setState(State::Player);
}

void VideoPlayerView::showPlayer(const QUrl &url)
{
    const QString key = HlsPlayerScreen::keyFor(m_inputs.chapter.id, m_inputs.lesson.id);
    // Only chapter and lesson count: a redraw keeps the running player even when the server now
    // gives another address for them.
    if (m_player && m_player->key() == key)
        return;
    dropPlayer();
    // A hand-over wins over both the resume data and the kept settings, because it tells where and
    // how the replaced player was just playing.
    PlayerInputs inputs{url,
                        m_studentId,
                        m_inputs.courseId,
                        m_inputs.chapter.id,
                        m_inputs.lesson.id,
                        QString(),
                        m_inputs.handOver ? m_inputs.handOver->position : resumePosition(m_inputs.resumeData),
                        m_inputs.handOver ? m_inputs.handOver->settings : keptSettings()};
    m_player = new HlsPlayerScreen(std::move(inputs), m_deps, this);
    connect(m_player->player(), &DesktopVideoPlayer::finishedChanged, this, &VideoPlayerView::finishedChanged);
    Q_EMIT playerChanged();
}

PlayerSettings VideoPlayerView::keptSettings() const
{
    if (!m_deps.preferences)
        return {};
    return PlayerSettings{false, m_deps.preferences->speed(), m_deps.preferences->volume()};
}

void VideoPlayerView::dropPlayer()
{
    // Cleared first, so that handlers run by the signals below find no player rather than one
    // being disposed.
    HlsPlayerScreen *player = std::exchange(m_player, nullptr);
    if (!player)
        return;
    // The engine goes now; the object once the items that show it have let go.
    const bool wasFinished = player->player()->isFinished();
    // Both connections are cut before dispose(), so nothing it emits reaches this view. The
    // finished flag was read earlier because isFinished() is already false here; the change is
    // reported once, below.
    player->disconnect(this);
    player->player()->disconnect(this);
    player->dispose();
    Q_EMIT playerChanged();
    if (wasFinished)
        Q_EMIT finishedChanged();
    player->deleteLater();
}

bool VideoPlayerView::isFinished() const { return m_player && m_player->player()->isFinished(); }

std::optional<double> VideoPlayerView::placeReached() const
{
    if (!m_player || !m_player->player())
        return std::nullopt;
    return m_player->player()->placeReached();
}

std::optional<PlayerHandOver> VideoPlayerView::handOver() const
{
    if (!m_player || !m_player->player())
        return std::nullopt;
    return m_player->player()->handOver();
}

void VideoPlayerView::networkRestored()
{
    if (!m_disposed && m_player && m_player->player())
        m_player->player()->retryNow();
}

std::optional<QUrl> VideoPlayerView::videoUrlFromChapter(const ChapterModel &chapter)
{
    // An empty text counts as no address. Whether the address can be played is left to refresh().
    if (chapter.videoPath && !chapter.videoPath->isEmpty())
        return QUrl(*chapter.videoPath);
    return std::nullopt;
}

std::optional<double> VideoPlayerView::resumePosition(const std::optional<Json> &resumeData)
{
    logs::videoPlayer(QStringLiteral("🔍 Checking resume data: ")
                      + (resumeData ? json::dump(*resumeData) : QStringLiteral("null")));
    const Json *shouldResume = resumeData ? json::find(*resumeData, "should_resume") : nullptr;
    // Only a real boolean true counts; the text "true" or the number 1 starts the chapter without
    // a resume place. Past this test resumeData is known to be set, which the dereference below
    // relies on.
    if (!shouldResume || !shouldResume->is_boolean() || !shouldResume->get<bool>()) {
        logs::videoPlayer(QStringLiteral("❌ No resume data or should_resume is false"));
        return std::nullopt;
    }
    const Json *time = json::find(*resumeData, "vdo_current_time");
    if (!time || !time->is_number()) {
        logs::videoPlayer(QStringLiteral("⚠️ vdo_current_time is null or not a number: ")
                          + (json::present(time) ? json::dump(*time) : QStringLiteral("null")));
        return std::nullopt;
    }
    const double position = time->get<double>();
    logs::videoPlayer(QStringLiteral("🎯 Resume position found: ") + json::text(Json(position)) + QLatin1Char('s'));
    return position;
}

// ---- the heartbeat ----

int VideoPlayerView::courseIndexOf(const QString &courseId) const
{
    const auto &user = m_deps.appManager.userData();
    return user ? user->courseIndexOf(courseId) : 1;
}

void VideoPlayerView::tellHeartbeatWhatPlays()
{
    // The beats name the chapter this view holds, whichever view started the heartbeat:
    // the server charges the course a beat names.
    m_deps.heartbeat.updateCourseInfo(m_inputs.chapter.id, m_inputs.courseId, courseIndexOf(m_inputs.courseId),
                                      m_inputs.lesson.id);
}

void VideoPlayerView::startHeartbeatServiceIfNeeded()
{
    HeartbeatService &heartbeat = m_deps.heartbeat;
    if (heartbeat.isActive()) {
        logs::videoPlayer(
            QStringLiteral("🔄 HeartbeatService already active - updating course info only (NO TIMER CHANGES)"));
        tellHeartbeatWhatPlays();
        return;
    }
    // One attempt at a time, and at the earliest every 500 ms however often the view redraws.
    if (m_heartbeatStarting)
        return;
    const QDateTime now = m_deps.clock.now();
    // With an attempt stamped at 0 ms, a redraw at 300 ms is turned away and one at 500 ms may try
    // again.
    if (m_lastHeartbeatAttempt && m_lastHeartbeatAttempt->msecsTo(now) < kHeartbeatRetryMs)
        return;
    m_lastHeartbeatAttempt = now;
    // Set before the call, because a QCoro task runs at once up to its first wait and may even
    // finish there; setting it afterwards would undo the reset and block later attempts.
    m_heartbeatStarting = true;
    startHeartbeat();
}

QCoro::Task<> VideoPlayerView::startHeartbeat()
{
    // The view can be deleted while the coroutine waits, so self is tested after each wait before
    // a member is touched. The ids are copied so that they stay one consistent set across the
    // wait.
    QPointer<VideoPlayerView> self(this);
    HeartbeatService &heartbeat = m_deps.heartbeat;
    Clock &clock = m_deps.clock;
    const QString chapterId = m_inputs.chapter.id;
    const QString courseId = m_inputs.courseId;
    const QString lessonId = m_inputs.lesson.id;
    bool started = false;
    try {
        logs::videoPlayer(QStringLiteral("🚀 Starting HeartbeatService for video playback..."));
        co_await heartbeat.startHeartbeat();
        // self comes first, since m_disposed cannot be read once the view is gone. Leaving here
        // keeps m_heartbeatStarting set, which does not matter to a disposed view.
        if (!self || m_disposed)
            co_return;
        if (!heartbeat.isActive()) {
            logs::videoPlayer(QStringLiteral("❌ HeartbeatService did not start - trying again"));
        } else {
            heartbeat.updateCourseInfo(chapterId, courseId, courseIndexOf(courseId), lessonId);
            heartbeat.updateActivity(QStringLiteral("course_list"));
            logs::videoPlayer(QStringLiteral(
                "✅ HeartbeatService started successfully - NO TIMER STARTED (waiting for user to play video)"));
        }
        started = true; // either way the view looks again after the pause
        // The attempt was stamped before the start, so after this pause the 500 ms limit has
        // passed: a start that took 120 ms leads to a refresh at about 620 ms. If the start
        // throws, no refresh follows and the spinner stays until something else calls refresh().
        co_await clock.sleep(kHeartbeatRetryMs);
    } catch (const std::exception &e) {
        if (self)
            logs::videoPlayer(QStringLiteral("❌ Failed to start HeartbeatService: ") + failureText(e));
    }
    if (!self)
        co_return;
    // Must be cleared before refresh(): if the heartbeat is still inactive, refresh() asks for
    // another attempt, which this flag would turn away.
    m_heartbeatStarting = false;
    if (started)
        refresh();
}

} // namespace varnelo
