#pragma once
// The lesson screen's logic object: one course's lessons and chapter cards, the chosen
// chapter with the previous and next steps, the two arrangements and the video view. The
// loader, the network watch, the documents and the offer to resume are objects of their own. QML draws it and forwards
// input; the object lives as long as the screen, and dispose() (also run by the destructor) hands the session back to
// the course list at its idle pace.

#include "core/Json.h"
#include "lessons/LessonListModel.h"
#include "lessons/LessonNavigation.h"
#include "lessons/NetworkMonitor.h"
#include "lessons/ResumeOffer.h"
#include "player/NextChapterOffer.h"
#include "player/VideoPlayerView.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace varnelo {

class AppManager;
class Clock;
class Connectivity;
class DocumentDownloader;
class HeartbeatService;
class LastPlayAPI;
class LessonDocuments;
class LessonCache;
class LessonLoader;
class SecureStorageService;
class StudentPresence;
class ToastService;

struct LessonScreenDependencies
{
    Clock &clock;
    AppManager &appManager;
    SecureStorageService &secureStorage;
    LastPlayAPI &lastPlayApi;
    HeartbeatService &heartbeat;
    ToastService &toasts;
    LessonCache &lessonCache;
    Connectivity &connectivity;
    QString reachabilityProbeHost;
    // Name resolution for the reachability check; empty: the system's resolver.
    NetworkMonitor::HostLookup lookupHost = {};
    // Makes this screen the one the forced logout falls back to.
    std::function<void()> registerScreen = {};
    // The video view for the chosen chapter, owned by parent; without it the video area stays
    // empty.
    std::function<VideoPlayerView *(VideoViewInputs inputs, QObject *parent)> createVideoView = {};
    // Opens the lessons' documents; without it the document buttons do nothing.
    DocumentDownloader *documents = nullptr;
    // Signs that the student is there, for the countdown to the next chapter; without it only
    // the card's own buttons count.
    StudentPresence *presence = nullptr;
};

class LessonScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application for each lesson screen")

    Q_PROPERTY(QString courseId READ courseId CONSTANT)
    Q_PROPERTY(QString courseName READ courseName CONSTANT)
    Q_PROPERTY(QString headerText READ headerText CONSTANT)
    Q_PROPERTY(varnelo::LessonListModel *lessons READ lessons CONSTANT)

    Q_PROPERTY(ListState listState READ listState NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY loadingChanged)

    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedLessonId READ selectedLessonId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedLessonName READ selectedLessonName NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedChapterId READ selectedChapterId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedChapterName READ selectedChapterName NOTIFY selectionChanged)
    // Changes only when another chapter is chosen: the video area makes a new player then.
    Q_PROPERTY(QString selectedChapterKey READ selectedChapterKey NOTIFY selectedChapterKeyChanged)
    Q_PROPERTY(QStringList expandedLessonIds READ expandedLessonIds NOTIFY expandedLessonIdsChanged)

    // Set by the screen: the window is wider than high.
    Q_PROPERTY(bool landscape READ landscape WRITE setLandscape NOTIFY arrangementChanged)
    // Landscape only: the list over the full width, without the video panel.
    Q_PROPERTY(bool isLessonsPanelExpanded READ isLessonsPanelExpanded NOTIFY arrangementChanged)
    Q_PROPERTY(bool navigationButtonsVisible READ navigationButtonsVisible NOTIFY arrangementChanged)

    Q_PROPERTY(bool isNetworkConnected READ isNetworkConnected NOTIFY networkChanged)

    // The video view while a chapter is chosen and the video panel is part of the arrangement;
    // null otherwise. Made anew when the arrangement changes, disposed when it goes.
    Q_PROPERTY(varnelo::VideoPlayerView *videoView READ videoView NOTIFY videoViewChanged)

    Q_PROPERTY(varnelo::ResumeOffer *resumeOffer READ resumeOffer CONSTANT)
    // The card over a finished chapter that leads to the next one.
    Q_PROPERTY(varnelo::NextChapterOffer *nextChapterOffer READ nextChapterOffer CONSTANT)

public:
    // What the lesson list shows.
    enum class ListState { Loading, Error, Empty, Lessons };
    Q_ENUM(ListState)

    LessonScreenController(QString courseId, QString courseName, LessonScreenDependencies deps,
                           QObject *parent = nullptr);
    ~LessonScreenController() override;

    // "คอร์ส: " + the name, unless the name already starts with "คอร์ส".
    static QString headerTextFor(const QString &courseName);

    // Makes this screen the forced logout's fallback, then loads the lessons and starts the
    // network watch and the resume offer, without waiting for one another.
    void start();
    // The student left: stops the network watch, puts the session back to its idle pace
    // (no logout) and ignores whatever arrives later. Runs once.
    Q_INVOKABLE void dispose();

    QString courseId() const { return m_courseId; }
    QString courseName() const { return m_courseName; }
    QString headerText() const { return headerTextFor(m_courseName); }
    LessonListModel *lessons() const { return m_lessonList; }
    const QList<LessonModel> &lessonList() const;
    const std::optional<Json> &lastPlayData() const;

    ListState listState() const;
    bool isLoading() const;
    QString errorMessage() const;

    bool hasSelection() const { return m_selected.has_value(); }
    std::optional<ChapterRef> selected() const { return m_selected; }
    QString selectedLessonId() const;
    QString selectedLessonName() const;
    QString selectedChapterId() const;
    QString selectedChapterName() const;
    const std::optional<Json> &selectedResumeJson() const { return m_selectedResumeData; }
    QString selectedChapterKey() const;
    QStringList expandedLessonIds() const { return m_lessonList->expandedLessonIds(); }

    bool landscape() const { return m_landscape; }
    void setLandscape(bool landscape);
    bool isLessonsPanelExpanded() const { return m_isLessonsPanelExpanded; }
    bool navigationButtonsVisible() const { return m_landscape || hasSelection(); }

    // Portrait, or landscape with the lesson panel collapsed into the split view.
    bool isVideoPanelShown() const { return !m_landscape || !m_isLessonsPanelExpanded; }
    VideoPlayerView *videoView() const { return m_videoView; }

    bool isNetworkConnected() const { return m_network->isNetworkConnected(); }
    NetworkMonitor &network() const { return *m_network; }

    ResumeOffer *resumeOffer() const { return m_resumeOffer; }
    NextChapterOffer *nextChapterOffer() const { return m_nextChapterOffer; }

    // A chapter card was pressed: chooses it with the card's resume data, when it has some.
    Q_INVOKABLE void chooseChapter(int lessonRow, int chapterRow);
    Q_INVOKABLE void goToNextChapter();
    Q_INVOKABLE void goToPreviousChapter();
    // A lesson card's header was pressed: opens or closes the lesson.
    Q_INVOKABLE void toggleLesson(int row);
    // A document button of a lesson card was pressed; label is the button's ("For tablet",
    // "For print"). Starts the download without waiting for it.
    Q_INVOKABLE void downloadDocument(int lessonRow, const QString &label);
    // The landscape list's two buttons: "ขยายรายการบทเรียน" and "ย่อกลับเป็น Split View".
    Q_INVOKABLE void expandLessonsPanel();
    Q_INVOKABLE void collapseLessonsPanel();
    // The screen's window changed (its size, its arrangement): this screen stays the forced
    // logout's fallback.
    Q_INVOKABLE void environmentChanged();
    // The exit button "ออกจากห้องเรียน". It works in every state of the list, so a student
    // whose course fails to load or has no lessons can still leave.
    Q_INVOKABLE void exit();

    // The one way a chapter is chosen: cards, buttons and the resume offer all end here.
    void onChapterSelected(ChapterRef ref, std::optional<Json> resumeData);

Q_SIGNALS:
    void loadingChanged();
    void selectionChanged();
    void selectedChapterKeyChanged();
    void expandedLessonIdsChanged();
    void arrangementChanged();
    void networkChanged();
    void videoViewChanged();
    // Close the screen and go back to the course list.
    void exitRequested();

private:
    void showErrorMessage(const QString &text);
    void switchToSyncModeBeforeExit();
    void setLessonsPanelExpanded(bool expanded);
    void onLessonsChanged();
    // Makes, updates or removes the video view after a change of choice or arrangement;
    // rebuild: a new view even when one is shown.
    void updateVideoView(bool rebuild = false);
    void destroyVideoView();
    // The video view's player reached the end of its chapter, or left it.
    void onVideoFinishedChanged();
    void keepPlaceOf(const VideoPlayerView &view);
    // The place a chapter's player reached in this sitting, kept when the player goes.
    void rememberPlaceOf(const VideoPlayerView &view);
    // Resume data at the place reached in this sitting, when the chapter was played in it.
    std::optional<Json> sittingResume(ChapterRef ref) const;

    QString m_courseId;
    QString m_courseName;
    LessonScreenDependencies m_deps;
    LessonLoader *m_loader = nullptr;
    NetworkMonitor *m_network = nullptr;
    LessonListModel *m_lessonList = nullptr;
    LessonDocuments *m_documents = nullptr;
    ResumeOffer *m_resumeOffer = nullptr;
    NextChapterOffer *m_nextChapterOffer = nullptr;

    std::optional<ChapterRef> m_selected;
    std::optional<Json> m_selectedResumeData;
    std::optional<QString> m_expandedLessonId;
    bool m_landscape = false;
    bool m_isLessonsPanelExpanded = true;
    VideoPlayerView *m_videoView = nullptr;
    // What the last view of the chosen chapter handed over, for the next view of it.
    std::optional<PlayerHandOver> m_handOver;
    std::pair<QString, QString> m_handOverFor; // lesson id, chapter id
    // Lesson id and chapter id: seconds reached in this sitting.
    std::map<std::pair<QString, QString>, double> m_placesReached;
    bool m_networkWasConnected = true;

    bool m_started = false;
    bool m_disposed = false;
};

} // namespace varnelo
