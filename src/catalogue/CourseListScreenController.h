#pragma once
// The course list screen's logic object: owns the state and the logic, runs the start-up
// tasks, guards course taps (per card and per screen), builds what the QML draws (chips,
// sections, cards) after every state change, and runs the logout. Lives exactly as long as
// the screen's item; redraws after that are dropped.

#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListState.h"
#include "core/Json.h"
#include "navigation/Navigator.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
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
    Q_PROPERTY(QObject *state READ stateObject CONSTANT)
    Q_PROPERTY(QString mainView READ mainView NOTIFY viewChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap sections READ sections NOTIFY viewChanged)
    Q_PROPERTY(bool courseTapPending READ courseTapPending NOTIFY courseTapPendingChanged)
    Q_PROPERTY(bool logoutInProgress READ logoutInProgress NOTIFY logoutInProgressChanged)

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
    QObject *stateObject() { return &m_state; }
    QString mainView() const;
    QVariantList chips() const { return m_chips; }
    QVariantMap sections() const { return m_sections; }
    bool courseTapPending() const;
    bool logoutInProgress() const { return m_logoutInProgress; }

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

private:
    QCoro::Task<> bootstrapCriticalData();
    QCoro::Task<> initializeLastPlayCacheImmediately();
    QCoro::Task<> startSessionManagement();
    QCoro::Task<> bootstrapBackgroundData();
    QCoro::Task<> refreshLastPlayInBackground();
    void handleBootstrapError(const QString &error);
    void redraw();
    void rebuild();
    QVariantMap sectionMap(const CourseSection &section);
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
    bool m_disposed = false;
    bool m_logoutInProgress = false;
    QVariantList m_chips;
    QVariantMap m_sections;
};

} // namespace varnelo
