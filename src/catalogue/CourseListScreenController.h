#pragma once
// The course list screen's logic object: owns the state and the logic, runs the start-up
// tasks, guards course taps (per card and per screen), brings what the QML draws (chips,
// sections, cards: list models updated in place) up to date after every state change, and
// runs the logout. Lives exactly as long as the screen's item; redraws after that are dropped.

#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListState.h"
#include "catalogue/CourseSectionModel.h"
#include "catalogue/CourseSections.h"
#include "catalogue/FilterChipModel.h"
#include "core/Json.h"
#include "navigation/Navigator.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace varnelo {

class AppManager;
class Clock;
class LastPlayCache;
class NavigationContextHolder;
class TapGuard;
struct CourseSection;

struct CourseListScreenDependencies
{
    Clock &clock;
    AppManager &appManager;
    LastPlayCache &lastPlayCache;
    // Where the forced logout finds this screen when the shell's navigator has none.
    NavigationContextHolder &contextHolder;
};

class CourseListScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator with its screen")
    // Property types name their namespace: the QML tools read them as written.
    Q_PROPERTY(varnelo::CourseListState *state READ stateObject CONSTANT)
    Q_PROPERTY(varnelo::CourseListViews::MainView mainView READ mainView NOTIFY viewChanged)
    Q_PROPERTY(varnelo::FilterChipModel *chips READ chips CONSTANT)
    // The recently viewed section's box while it has no cards; Courses while it has.
    Q_PROPERTY(varnelo::CourseListViews::RecentForm recentForm READ recentForm NOTIFY viewChanged)
    Q_PROPERTY(QString recentHeader READ recentHeader NOTIFY viewChanged)
    // None or one section each, the active courses one per kind.
    Q_PROPERTY(varnelo::CourseSectionModel *recentSection READ recentSection CONSTANT)
    Q_PROPERTY(varnelo::CourseSectionModel *activeSections READ activeSections CONSTANT)
    Q_PROPERTY(varnelo::CourseSectionModel *expiredSection READ expiredSection CONSTANT)
    Q_PROPERTY(bool showActive READ showActive NOTIFY viewChanged)
    Q_PROPERTY(QString activeHeader READ activeHeader NOTIFY viewChanged)
    Q_PROPERTY(QColor activeHeaderColor READ activeHeaderColor NOTIFY viewChanged)
    Q_PROPERTY(bool courseTapPending READ courseTapPending NOTIFY courseTapPendingChanged)
    Q_PROPERTY(bool logoutInProgress READ logoutInProgress NOTIFY logoutInProgressChanged)
    // True while the sections are redrawn for a search or a chip the student just chose: rows
    // made then make their cards over the next frames, so the keystroke's own frame is not held.
    Q_PROPERTY(bool answeringInput READ answeringInput NOTIFY answeringInputChanged)

public:
    static constexpr qint64 kSessionDelayMs = 100;
    static constexpr qint64 kBackgroundDelayMs = 500;
    static constexpr qint64 kBackgroundStepMs = 100;
    static constexpr qint64 kRecentRefreshDelayMs = 1000;
    static constexpr qint64 kScreenTapGuardMs = 1500;
    static constexpr qint64 kLogoutProgressMs = 500;
    static constexpr int kOpenFailedNoticeMs = 3000;

    CourseListScreenController(ScreenContext screen, CourseListScreenDependencies deps, QObject *parent = nullptr);
    ~CourseListScreenController() override;

    CourseListState &state() { return m_state; }
    CourseListLogic &logic() { return *m_logic; }
    CourseListState *stateObject() { return &m_state; }
    MainView mainView() const;
    FilterChipModel *chips() const { return m_chips; }
    RecentForm recentForm() const { return m_recentForm; }
    QString recentHeader() const { return m_recentHeader; }
    CourseSectionModel *recentSection() const { return m_recentSection; }
    CourseSectionModel *activeSections() const { return m_activeSections; }
    CourseSectionModel *expiredSection() const { return m_expiredSection; }
    bool showActive() const { return m_showActive; }
    QString activeHeader() const { return m_activeHeader; }
    QColor activeHeaderColor() const { return m_activeHeaderColor; }
    bool courseTapPending() const;
    bool logoutInProgress() const { return m_logoutInProgress; }
    bool answeringInput() const { return m_answeringInput; }

    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void chooseFilter(const QString &label);
    Q_INVOKABLE void retry();
    // A card (or its button) was pressed; cardKey is the card's "key". Runs the card's own
    // 1 s guard, then opens the course.
    Q_INVOKABLE void tapCard(const QString &cardKey, bool fromButton);
    // Called when the window's layout class changes (and once at start): this screen becomes
    // the one the forced logout falls back to.
    Q_INVOKABLE void environmentChanged();
    // After the confirmation: progress, the logout sequence, then the welcome screen.
    Q_INVOKABLE void logout();

    QCoro::Task<> startUp();
    QCoro::Task<> logoutAsync();
    // The screen's own 1500 ms guard before the logic opens the course.
    void openCourse(const Json &course);

Q_SIGNALS:
    void viewChanged();
    void courseTapPendingChanged();
    void logoutInProgressChanged();
    void answeringInputChanged();

private:
    QCoro::Task<> bootstrapCriticalData();
    QCoro::Task<> initializeLastPlayCacheImmediately();
    QCoro::Task<> startSessionManagement();
    QCoro::Task<> bootstrapBackgroundData();
    QCoro::Task<> refreshLastPlayInBackground();
    void handleBootstrapError(const QString &error);
    void redraw();
    void rebuild();
    // Redraws for the student's input: a new course list is not read again for it.
    void answerInput(const std::function<void()> &change);
    CourseSectionModel::Section sectionRows(const CourseSection &section);
    const CourseModel *findCourse(const QString &id) const;
    TapGuard *cardGuard(const QString &cardKey);
    void showOpenFailed();

    // The course a drawn card opens, and whether it may: the same answer its button shows.
    struct CardTarget
    {
        QString courseId;
        bool tappable = false;
    };

    ScreenContext m_screen;
    CourseListScreenDependencies m_deps;
    CourseListState m_state;
    CourseListLogic *m_logic = nullptr;
    TapGuard *m_screenGuard = nullptr;
    // By card: the same course in two sections is two cards, each with its own guard.
    QHash<QString, TapGuard *> m_cardGuards;
    QHash<QString, CardTarget> m_cards;
    // Each course's last-play record. Read again for every new course list (not on every
    // keystroke); a read that finds nothing keeps the record held before.
    QHash<QString, Json> m_lastPlay;
    QSet<QString> m_lastPlayRead;
    bool m_viewOnlyChange = false;
    bool m_answeringInput = false;
    bool m_disposed = false;
    bool m_logoutInProgress = false;
    FilterChipModel *m_chips = nullptr;
    RecentForm m_recentForm = RecentForm::Loading;
    QString m_recentHeader;
    CourseSectionModel *m_recentSection = nullptr;
    CourseSectionModel *m_activeSections = nullptr;
    CourseSectionModel *m_expiredSection = nullptr;
    bool m_showActive = false;
    QString m_activeHeader;
    QColor m_activeHeaderColor;
};

} // namespace varnelo
