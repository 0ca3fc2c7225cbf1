/*
 * Runs the lesson screen by joining the lesson loader, the list model, the network monitor, the
 * resume and next-chapter offers and a single video view. A choice from a card, an offer or a step
 * to a neighbour ends in onChapterSelected, which stores the selection and has updateVideoView
 * create, feed or remove the player. Places reached are kept by lesson and chapter id, so a
 * chapter opened again in this sitting goes on from there. start() sets the loading going once,
 * and dispose() ends the work for good.
 */
#include "lessons/LessonScreenController.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/LogChannels.h"
#include "lessons/LessonDocuments.h"
#include "lessons/LessonLoader.h"
#include "lessons/LessonRecords.h"
#include "monitoring/HeartbeatService.h"
#include "shell/StudentPresence.h"
#include "shell/ToastService.h"

#include <QColor>
#include <QPointer>
#include <exception>

namespace varnelo {

namespace {

const QColor kErrorRed(0xFFF44336);
constexpr int kErrorNoticeMs = 4000;

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

LessonScreenController::LessonScreenController(QString courseId, QString courseName, LessonScreenDependencies deps,
                                               QObject *parent)
    : QObject(parent)
    , m_courseId(std::move(courseId))
    , m_courseName(std::move(courseName))
    , m_deps(std::move(deps))
{
    // The helpers are children of this controller, so Qt deletes them after the destructor body,
    // and with it dispose(), has run. The loader is made before the resume offer, which takes a
    // reference to it.
    m_loader = new LessonLoader(
        m_courseId, {m_deps.appManager, m_deps.secureStorage, m_deps.lastPlayApi, m_deps.lessonCache}, this);
    m_network =
        new NetworkMonitor(m_deps.connectivity, m_deps.clock, m_deps.reachabilityProbeHost, m_deps.lookupHost, this);
    Clock &clock = m_deps.clock;
    // The capture refers to the Clock object itself and not to the local name, so the function
    // outlives this constructor as long as that clock does.
    m_lessonList = new LessonListModel([&clock] { return clock.now(); }, this);
    if (m_deps.documents)
        m_documents = new LessonDocuments(
            m_deps.appManager, *m_deps.documents, m_deps.toasts, [this] { return !m_disposed; }, this);

    // The offers act through callbacks, so a resumed chapter takes the same path through
    // onChapterSelected as one picked from the list.
    m_resumeOffer = new ResumeOffer(
        m_deps.clock, *m_loader,
        [this](ChapterRef target, Json resume) { onChapterSelected(target, std::move(resume)); },
        [this](const QString &message) { showErrorMessage(message); }, this);
    m_nextChapterOffer = new NextChapterOffer(
        m_deps.clock, [this] { goToNextChapter(); }, this);
    if (m_deps.presence)
        connect(m_deps.presence, &StudentPresence::activity, m_nextChapterOffer, &NextChapterOffer::noteActivity);

    connect(m_loader, &LessonLoader::lessonsChanged, this, &LessonScreenController::onLessonsChanged);
    connect(m_loader, &LessonLoader::lastPlayDataChanged, this,
            [this] { m_lessonList->setLastPlayData(m_loader->lastPlayData()); });
    connect(m_network, &NetworkMonitor::changed, this, &LessonScreenController::networkChanged);
    // A stream the network broke is opened again as soon as the network is back.
    connect(m_network, &NetworkMonitor::changed, this, [this] {
        // Only the change from disconnected to connected counts. The flag is renewed on each
        // signal, so further signals while connected do not open the stream again.
        const bool connected = m_network->isNetworkConnected();
        const bool restored = connected && !m_networkWasConnected;
        m_networkWasConnected = connected;
        if (restored && m_videoView && !m_disposed)
            m_videoView->networkRestored();
    });
    connect(m_lessonList, &LessonListModel::expandedLessonIdsChanged, this,
            &LessonScreenController::expandedLessonIdsChanged);
}

// If the owner has already called dispose(), this second call returns at once.
LessonScreenController::~LessonScreenController() { dispose(); }

QString LessonScreenController::headerTextFor(const QString &courseName)
{
    // The prefix is not doubled: "คอร์ส A" stays as it is, while "A" becomes "คอร์ส: A".
    return courseName.startsWith(QStringLiteral("คอร์ส")) ? courseName : QStringLiteral("คอร์ส: ") + courseName;
}

// ---- creation and disposal ----

void LessonScreenController::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    logs::lessonScreen(QStringLiteral("🎯 Received data:"));
    logs::lessonScreen(QStringLiteral("  courseId: ") + m_courseId + QStringLiteral(" (text)"));
    logs::lessonScreen(QStringLiteral("  courseName: ") + m_courseName + QStringLiteral(" (text)"));
    logs::lessonScreen(QStringLiteral("ℹ️ User has not pressed play yet - only loading course info"));
    environmentChanged();
    // The lessons are read without waiting, so they are in place before the resume offer loads.
    // The loader needs them to name the lesson and chapter of a last-play record.
    m_loader->loadLessonsWithoutCache();
    m_network->initialize();
    m_resumeOffer->load();
}

void LessonScreenController::dispose()
{
    if (m_disposed)
        return;
    logs::lessonScreenNoCacheDebug(QStringLiteral("Disposing - HeartbeatService.isActive before: ")
                                   + flagText(m_deps.heartbeat.isActive()));
    // Set before the teardown below: keepPlaceOf then returns early, since no view will be
    // rebuilt, and updateVideoView can no longer create one.
    m_disposed = true;
    m_nextChapterOffer->withdraw();
    destroyVideoView();
    m_loader->dispose();
    m_network->dispose();
    // Comes after destroyVideoView, so the player's reports have stopped by the time the activity
    // is set to the course list.
    switchToSyncModeBeforeExit();
    logs::lessonScreenNoCacheDebug(QStringLiteral("Disposed - switched to SYNC mode instead of stopping"));
    m_resumeOffer->dispose();
}

void LessonScreenController::switchToSyncModeBeforeExit()
{
    // This runs from the destructor by way of dispose(), where an escaping exception would end the
    // program, so failures are logged here and go no further.
    logs::lessonScreenNoCacheDebug(QStringLiteral("🔄 Switching to SYNC mode before exit..."));
    try {
        HeartbeatService &heartbeat = m_deps.heartbeat;
        // An inactive heartbeat is left as it is; leaving the screen does not start one.
        if (!heartbeat.isActive()) {
            logs::lessonScreenNoCacheDebug(QStringLiteral("⚠️ HeartbeatService not active - nothing to switch"));
            return;
        }
        heartbeat.setWatchingVideo(false);
        heartbeat.updateActivity(QStringLiteral("course_list"));
        heartbeat.updateCourseInfo(std::nullopt, m_courseId, std::nullopt, std::nullopt);
        logs::lessonScreenNoCacheDebug(QStringLiteral("✅ Switched to SYNC mode - session continues, no LOGOUT sent"));
    } catch (const std::exception &e) {
        logs::lessonScreenNoCacheDebug(QStringLiteral("⚠️ Error switching to SYNC mode: ") + failureText(e));
    }
}

void LessonScreenController::environmentChanged()
{
    if (m_disposed)
        return;
    if (m_deps.registerScreen)
        m_deps.registerScreen();
    logs::lessonScreen(QStringLiteral("ℹ️ Context ready - VideoPlayer will handle all HeartbeatService logic"));
}

void LessonScreenController::exit()
{
    if (m_disposed)
        return;
    // Only asks for the exit. Disposal is not done here, so the controller keeps working until
    // dispose() or its destructor runs.
    Q_EMIT exitRequested();
}

// ---- lessons ----

const QList<LessonModel> &LessonScreenController::lessonList() const { return m_loader->lessons(); }

const std::optional<Json> &LessonScreenController::lastPlayData() const { return m_loader->lastPlayData(); }

void LessonScreenController::onLessonsChanged()
{
    // The loader signals at the start of a load too. The model is handed the lessons with the
    // outcome only, so its rows are not set twice for one load.
    if (!m_loader->isLoading())
        m_lessonList->setLessons(m_loader->lessons());
    Q_EMIT loadingChanged();
}

LessonScreenController::ListState LessonScreenController::listState() const
{
    // The order decides what is shown: a first load that fails leaves the list empty as well, so
    // testing for empty before the error would hide the message.
    if (m_loader->isLoading())
        return ListState::Loading;
    if (m_loader->errorMessage())
        return ListState::Error;
    if (m_loader->lessons().isEmpty())
        return ListState::Empty;
    return ListState::Lessons;
}

bool LessonScreenController::isLoading() const { return m_loader->isLoading(); }

QString LessonScreenController::errorMessage() const { return m_loader->errorMessage().value_or(QString()); }

void LessonScreenController::toggleLesson(int row)
{
    if (!m_disposed)
        m_lessonList->toggle(row);
}

void LessonScreenController::downloadDocument(int lessonRow, const QString &label)
{
    if (m_disposed || !m_documents || lessonRow < 0 || lessonRow >= lessonList().size())
        return;
    m_documents->downloadDocument(label, lessonList()[lessonRow]);
}

// ---- choosing a chapter ----

QString LessonScreenController::selectedLessonId() const
{
    // Indexing without a check, here and in the getters below, relies on m_selected lying inside
    // lessonList(). onChapterSelected tests both rows before storing them; whatever replaces the
    // lessons during a selection has to keep those rows valid.
    return m_selected ? lessonList()[m_selected->lesson].id : QString();
}

QString LessonScreenController::selectedLessonName() const
{
    return m_selected ? lessonList()[m_selected->lesson].name : QString();
}

QString LessonScreenController::selectedChapterId() const
{
    return m_selected ? lessonList()[m_selected->lesson].chapters[m_selected->chapter].id : QString();
}

QString LessonScreenController::selectedChapterName() const
{
    return m_selected ? lessonList()[m_selected->lesson].chapters[m_selected->chapter].name : QString();
}

QString LessonScreenController::selectedChapterKey() const
{
    // Joins both ids, so lesson "L1" with chapter "C2" gives "L1/C2". The same chapter id in two
    // lessons still yields two different keys.
    return m_selected ? selectedLessonId() + QLatin1Char('/') + selectedChapterId() : QString();
}

void LessonScreenController::chooseChapter(int lessonRow, int chapterRow)
{
    if (m_disposed || lessonRow < 0 || lessonRow >= lessonList().size())
        return;
    // A chapter played in this sitting goes on where it got to; the card's resume data is
    // what the server knew when the screen opened.
    std::optional<Json> resume = sittingResume({lessonRow, chapterRow});
    if (!resume && m_lessonList->isExpanded(lessonRow))
        if (const ChapterListModel *cards = m_lessonList->chapters(lessonRow))
            resume = cards->resumeData(chapterRow);
    onChapterSelected({lessonRow, chapterRow}, std::move(resume));
}

void LessonScreenController::onChapterSelected(ChapterRef ref, std::optional<Json> resumeData)
{
    const QList<LessonModel> &lessons = lessonList();
    if (m_disposed || ref.lesson < 0 || ref.lesson >= lessons.size() || ref.chapter < 0
        || ref.chapter >= lessons[ref.lesson].chapterCount())
        return;
    const LessonModel &lesson = lessons[ref.lesson];
    const ChapterModel &chapter = lesson.chapters[ref.chapter];
    logs::lessonScreenDebug(QStringLiteral("🎬 Selected: ") + chapter.name + QStringLiteral(" (") + chapter.id
                            + QLatin1Char(')'));
    logs::lessonScreenDebug(QStringLiteral("📱 Chapter selected - VideoPlayer will handle HeartbeatService"));
    if (resumeData)
        logs::lessonScreenDebug(QStringLiteral("⏯️ Resume data - last_view_time: ")
                                + LessonRecords::logValue(json::find(*resumeData, "last_view_time"))
                                + QStringLiteral(", vdo_current_time: ")
                                + LessonRecords::logValue(json::find(*resumeData, "vdo_current_time"))
                                + QStringLiteral(", should_resume: ")
                                + LessonRecords::logValue(json::find(*resumeData, "should_resume")));

    // Both values must be taken before m_selected changes, because the key is worked out from the
    // current selection.
    const QString keyBefore = selectedChapterKey();
    const bool wasSelected = hasSelection();
    // Must come before the view gets its new inputs: the place is filed under the ids in the
    // view's inputs, and would otherwise go to the newly chosen chapter.
    if (m_videoView)
        rememberPlaceOf(*m_videoView);
    // The selection and its resume data are stored before the panel is collapsed below, because
    // that already calls updateVideoView, which builds the view from them.
    m_selected = ref;
    m_selectedResumeData = std::move(resumeData);
    m_expandedLessonId = lesson.id;
    m_lessonList->setScreenInputs(m_expandedLessonId, m_selected);
    // In landscape a choice brings the video panel back; the list is made anew for it.
    if (m_landscape && m_isLessonsPanelExpanded)
        setLessonsPanelExpanded(false);
    // Choosing the same chapter again still sends this signal, as the resume data may be new, but
    // the key signal stays silent.
    Q_EMIT selectionChanged();
    if (selectedChapterKey() != keyBefore)
        Q_EMIT selectedChapterKeyChanged();
    // If collapsing the panel has just made the view, this call finds it and merely sets the same
    // inputs once more.
    updateVideoView();
    if (!wasSelected)
        Q_EMIT arrangementChanged(); // the portrait buttons appear
}

void LessonScreenController::goToNextChapter()
{
    if (m_disposed || !m_selected)
        return;
    // Nothing follows the last chapter of the course or precedes an empty lesson, so the call then
    // leaves the current selection playing.
    const std::optional<LessonNavigation::Step> step = LessonNavigation::nextChapter(lessonList(), *m_selected);
    if (!step)
        return;
    const LessonModel &lesson = lessonList()[step->target.lesson];
    const QString chapterName = lesson.chapters[step->target.chapter].name;
    if (step->otherLesson)
        logs::navigation(QStringLiteral("▶️ Going to next lesson: ") + lesson.name + QStringLiteral(" -> ")
                         + chapterName);
    else
        logs::navigation(QStringLiteral("▶️ Going to next chapter: ") + chapterName);
    // Only places reached in this sitting are used here, not a card's resume data. A chapter not
    // yet played in it opens without any.
    onChapterSelected(step->target, sittingResume(step->target));
}

void LessonScreenController::goToPreviousChapter()
{
    if (m_disposed || !m_selected)
        return;
    // With chapter {1, 0} selected and four chapters in lesson 0, the step is {0, 3} and counts as
    // a change of lesson.
    const std::optional<LessonNavigation::Step> step = LessonNavigation::previousChapter(lessonList(), *m_selected);
    if (!step)
        return;
    const LessonModel &lesson = lessonList()[step->target.lesson];
    const QString chapterName = lesson.chapters[step->target.chapter].name;
    if (step->otherLesson)
        logs::navigation(QStringLiteral("🔙 Going to previous lesson: ") + lesson.name + QStringLiteral(" -> ")
                         + chapterName);
    else
        logs::navigation(QStringLiteral("🔙 Going to previous chapter: ") + chapterName);
    onChapterSelected(step->target, sittingResume(step->target));
}

// ---- arrangement ----

void LessonScreenController::setLandscape(bool landscape)
{
    if (m_landscape == landscape || m_disposed)
        return;
    m_landscape = landscape;
    // Widened with a chapter chosen: the video stays in sight, beside the list.
    if (m_landscape && m_selected)
        m_isLessonsPanelExpanded = false;
    // The panel flag above is set directly and not through setLessonsPanelExpanded, so one signal,
    // one renewal of the list and one rebuild cover both changes.
    Q_EMIT arrangementChanged();
    m_lessonList->recreate();
    // The other arrangement builds its video area anew, with a new player.
    updateVideoView(/*rebuild=*/true);
}

void LessonScreenController::expandLessonsPanel()
{
    if (!m_disposed && m_landscape)
        setLessonsPanelExpanded(true);
}

void LessonScreenController::collapseLessonsPanel()
{
    if (!m_disposed && m_landscape)
        setLessonsPanelExpanded(false);
}

void LessonScreenController::setLessonsPanelExpanded(bool expanded)
{
    // Without a change nothing is signalled, and neither the list nor the video view is touched.
    if (m_isLessonsPanelExpanded == expanded)
        return;
    m_isLessonsPanelExpanded = expanded;
    Q_EMIT arrangementChanged();
    m_lessonList->recreate();
    updateVideoView();
}

// ---- the video view ----

void LessonScreenController::updateVideoView(bool rebuild)
{
    // Whether a view should exist is decided afresh from the current state, so callers change
    // their state first and then call this. An empty createVideoView function means that no view
    // is ever made.
    const bool wanted = !m_disposed && m_selected && isVideoPanelShown() && m_deps.createVideoView;
    // Must run before the inputs are put together: destroying the old view writes the place it
    // reached into m_selectedResumeData, which the inputs copy. A view rebuilt at 95.5 seconds
    // thus starts with vdo_current_time 95.5.
    if (!wanted || rebuild)
        destroyVideoView();
    if (!wanted)
        return;
    const LessonModel &lesson = lessonList()[m_selected->lesson];
    VideoViewInputs inputs{m_courseId, lesson, lesson.chapters[m_selected->chapter], m_selectedResumeData};
    if (m_videoView) {
        // An existing view is kept and given the new chapter, so its connections stay and
        // videoViewChanged is not sent.
        m_videoView->setInputs(std::move(inputs));
        return;
    }
    // Only the next view of the chapter that handed over takes it.
    if (m_handOverFor == std::pair{lesson.id, inputs.chapter.id})
        inputs.handOver = m_handOver;
    // Cleared whether or not it was used, so a hand-over that did not match this chapter cannot
    // reach a later view.
    m_handOver.reset();
    m_videoView = m_deps.createVideoView(std::move(inputs), this);
    connect(m_videoView, &VideoPlayerView::finishedChanged, this, &LessonScreenController::onVideoFinishedChanged);
    Q_EMIT videoViewChanged();
}

void LessonScreenController::onVideoFinishedChanged()
{
    // A step is looked for only while the view reports itself finished. When it stops being
    // finished, or no chapter follows, the offer is withdrawn.
    const std::optional<LessonNavigation::Step> step =
        !m_disposed && m_selected && m_videoView && m_videoView->isFinished()
            ? LessonNavigation::nextChapter(lessonList(), *m_selected)
            : std::nullopt;
    if (!step) {
        m_nextChapterOffer->withdraw();
        return;
    }
    m_nextChapterOffer->offer(lessonList()[step->target.lesson].chapters[step->target.chapter].name);
}

void LessonScreenController::destroyVideoView()
{
    // The member is emptied first, so code that runs during the teardown finds no view, and a
    // nested call returns at once.
    VideoPlayerView *view = std::exchange(m_videoView, nullptr);
    if (!view)
        return;
    // Cut before dispose(), so a change of the finished state during the teardown cannot bring the
    // next-chapter offer back.
    view->disconnect(this);
    m_nextChapterOffer->withdraw();
    // The place and the hand-over are read while the view is still running, before dispose() stops
    // it.
    keepPlaceOf(*view);
    // Reports and the engine stop now; the object goes once the items showing it have let go.
    view->dispose();
    Q_EMIT videoViewChanged();
    view->deleteLater();
}

// A view made again for the same chapter (another arrangement, the panel back) starts where
// this one got to, not from the resume data the chapter was chosen with.
void LessonScreenController::keepPlaceOf(const VideoPlayerView &view)
{
    if (m_disposed || !m_selected)
        return;
    const LessonModel &lesson = lessonList()[m_selected->lesson];
    // If the view still holds another chapter than the selected one, its place must not enter the
    // resume data, or the selected chapter would start at a second reached in a different video.
    if (view.inputs().lesson.id != lesson.id || view.inputs().chapter.id != lesson.chapters[m_selected->chapter].id)
        return;
    rememberPlaceOf(view);
    // The hand-over is kept even if the view has reached no place yet, so this comes before the
    // test for one.
    m_handOver = view.handOver();
    m_handOverFor = {view.inputs().lesson.id, view.inputs().chapter.id};
    const std::optional<double> place = view.placeReached();
    if (!place)
        return;
    // Starts from a copy of the existing resume data so that its other fields survive; just the
    // two keys below are replaced. Anything that is not an object gives way to a new one.
    Json resume = m_selectedResumeData && m_selectedResumeData->is_object() ? *m_selectedResumeData : Json::object();
    resume["should_resume"] = true;
    resume["vdo_current_time"] = *place;
    m_selectedResumeData = std::move(resume);
    logs::lessonScreen(QStringLiteral("📍 Keeping the place in chapter ") + view.inputs().chapter.id
                       + QStringLiteral(" at ") + json::text(Json(*place))
                       + QStringLiteral("s for the rebuilt video view"));
}

void LessonScreenController::rememberPlaceOf(const VideoPlayerView &view)
{
    const std::optional<double> place = view.placeReached();
    if (!place)
        return;
    // Filed by ids and not by rows, with a later place replacing an earlier one. A view without a
    // place leaves the stored value alone.
    m_placesReached[{view.inputs().lesson.id, view.inputs().chapter.id}] = *place;
}

std::optional<Json> LessonScreenController::sittingResume(ChapterRef ref) const
{
    const QList<LessonModel> &lessons = lessonList();
    // Both rows are tested here because chooseChapter checks only the lesson row before it calls.
    if (ref.lesson < 0 || ref.lesson >= lessons.size() || ref.chapter < 0
        || ref.chapter >= lessons[ref.lesson].chapterCount())
        return std::nullopt;
    const LessonModel &lesson = lessons[ref.lesson];
    std::pair<QString, QString> key{lesson.id, lesson.chapters[ref.chapter].id};
    // The chapter that plays now is asked of its player.
    if (m_videoView && m_videoView->inputs().lesson.id == key.first && m_videoView->inputs().chapter.id == key.second)
        if (const std::optional<double> place = m_videoView->placeReached()) {
            Json resume = Json::object();
            resume["should_resume"] = true;
            resume["vdo_current_time"] = *place;
            return resume;
        }
    // Also reached when the playing view has no place yet. If a chapter was left at 40 seconds for
    // another one, choosing it again finds 40 here and resumes from there.
    const auto it = m_placesReached.find(key);
    if (it == m_placesReached.end())
        return std::nullopt;
    Json resume = Json::object();
    resume["should_resume"] = true;
    resume["vdo_current_time"] = it->second;
    return resume;
}

void LessonScreenController::showErrorMessage(const QString &text)
{
    if (m_disposed)
        return;
    // With no presenter to show it, the message is dropped.
    if (Navigator *presenter = m_deps.toasts.presenter())
        presenter->showSnackBar(SnackBar{text, {}, kErrorRed, kErrorNoticeMs, {}, {}});
}

} // namespace varnelo
