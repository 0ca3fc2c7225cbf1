/*
 * Runs the course list screen: its start-up tasks, search and filter, card taps, the logout, and
 * the models the QML draws. Data flows one way: the logic changes m_state, the state's changed
 * signal runs rebuild(), and rebuild() turns the state into chips, sections and cards before it
 * emits viewChanged(). Taps come back as card keys, are looked up in the map the last rebuild
 * filled, pass the card's guard and then the screen's, and reach the logic. The longer work runs
 * in coroutines that can outlast the controller, which is why they hold QPointers or local copies.
 */
#include "catalogue/CourseListScreenController.h"

#include "catalogue/CourseCardFormat.h"
#include "catalogue/CourseFilterLogic.h"
#include "catalogue/CourseSections.h"
#include "catalogue/TapGuard.h"
#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/LogChannels.h"
#include "navigation/NavigationContextHolder.h"
#include "resume/LastPlayCache.h"
#include "session/AppManager.h"

#include <QPointer>
#include <exception>

namespace varnelo {

namespace {

QString msSince(const QDateTime &start, const Clock &clock) { return QString::number(start.msecsTo(clock.now())); }

} // namespace

CourseListScreenController::CourseListScreenController(ScreenContext screen, CourseListScreenDependencies deps,
                                                       QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_deps(deps)
{
    // No redraw callback: the state's `changed` signal is the redraw, and it dies with us.
    m_logic =
        new CourseListLogic(m_state, {}, CourseListDependencies{deps.appManager, deps.lastPlayCache, deps.clock}, this);
    m_screenGuard = new TapGuard(deps.clock, kScreenTapGuardMs, this);
    m_chips = new FilterChipModel(this);
    m_recentSection = new CourseSectionModel(this);
    m_activeSections = new CourseSectionModel(this);
    m_expiredSection = new CourseSectionModel(this);
    connect(m_screenGuard, &TapGuard::pendingChanged, this, &CourseListScreenController::courseTapPendingChanged);
    connect(&m_state, &CourseListState::changed, this, &CourseListScreenController::rebuild);
    connect(m_logic, &CourseListLogic::courseOpenFailed, this, &CourseListScreenController::showOpenFailed);
    // The models and connections must be in place by now: rebuild() writes into the models, and
    // startUp() runs at once up to its first suspension, which already includes a redraw.
    rebuild();
    startUp();
}

CourseListScreenController::~CourseListScreenController()
{
    // Raised first because QPointers are cleared and connections dropped only later, in the
    // QObject base destructor. Until then redraw(), rebuild() and showOpenFailed() go by this
    // flag.
    m_disposed = true;
    // Has to happen while m_state still exists: the logic is a child object, deleted in the base
    // destructor after the members are gone.
    m_logic->dispose();
}

MainView CourseListScreenController::mainView() const { return CourseSectionsBuilder::mainView(m_state); }

bool CourseListScreenController::courseTapPending() const { return m_screenGuard->pending(); }

// Emits the state's own signal, so QML bindings and rebuild() follow the same path as a change
// made by the logic. The connection is direct, so rebuild() has finished when this returns; the
// m_viewOnlyChange flag depends on that.
void CourseListScreenController::redraw()
{
    if (!m_disposed)
        Q_EMIT m_state.changed();
}

// ---- start-up ----

QCoro::Task<> CourseListScreenController::startUp()
{
    QPointer<CourseListScreenController> self(this);
    logs::courseListScreen(QStringLiteral("🚀 Starting Bootstrap initialization..."));
    environmentChanged();

    // The three tasks start together; a failure of one does not stop the others.
    auto critical = [](QPointer<CourseListScreenController> s) -> QCoro::Task<std::optional<QString>> {
        try {
            if (s)
                co_await s->bootstrapCriticalData();
        } catch (const std::exception &e) {
            // The failure comes back as a value, so awaiting one task below cannot throw past the
            // await of the other. No value means success.
            co_return failureText(e);
        }
        co_return std::nullopt;
    }(self);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while the lambda object is destroyed at the end of this statement and would take its
    // captures with it.
    auto session = [](QPointer<CourseListScreenController> s) -> QCoro::Task<std::optional<QString>> {
        try {
            if (s)
                co_await s->startSessionManagement();
        } catch (const std::exception &e) {
            co_return failureText(e);
        }
        co_return std::nullopt;
    }(self);
    // Started before the awaits below, so its delays count from the start of the screen and not
    // from the end of the critical load, which may wait up to 30 s for the student's record.
    auto background = bootstrapBackgroundData();

    const std::optional<QString> criticalError = co_await std::move(critical);
    const std::optional<QString> sessionError = co_await std::move(session);
    if (!self)
        co_return;
    logs::courseListScreen(QStringLiteral("✅ Critical bootstrap completed"));
    // If both tasks failed, the critical error is the one shown.
    if (const std::optional<QString> failure = criticalError ? criticalError : sessionError) {
        logs::courseListScreen(QStringLiteral("❌ Bootstrap error: ") + *failure);
        handleBootstrapError(*failure);
    }

    co_await std::move(background);
    if (!self)
        co_return;
    logs::courseListScreen(QStringLiteral("✅ Background bootstrap completed"));
    redraw();
}

QCoro::Task<> CourseListScreenController::bootstrapCriticalData()
{
    // Local copies of what the log lines need: after the awaits this method touches no member, so
    // it can finish even if the controller has gone.
    Clock &clock = m_deps.clock;
    const QDateTime start = clock.now();
    try {
        // Both tasks run from the moment they are called; the awaits only collect them. The cache
        // task turns its exceptions into a state error of its own, so a failure caught below
        // normally comes from the course load.
        auto load = m_logic->loadCourseData();
        auto cache = initializeLastPlayCacheImmediately();
        co_await std::move(load);
        co_await std::move(cache);
        logs::courseListScreen(QStringLiteral("⚡ Critical data bootstrapped in ") + msSince(start, clock)
                               + QStringLiteral("ms"));
    } catch (const std::exception &e) {
        logs::courseListScreen(QStringLiteral("❌ Critical bootstrap failed in ") + msSince(start, clock)
                               + QStringLiteral("ms: ") + failureText(e));
        // Passed on so that startUp() can put the error on the screen; here it is only timed and
        // logged.
        throw;
    }
}

QCoro::Task<> CourseListScreenController::initializeLastPlayCacheImmediately()
{
    QPointer<CourseListScreenController> self(this);
    Clock &clock = m_deps.clock;
    const QDateTime start = clock.now();
    logs::courseListScreen(QStringLiteral("🚀 Starting immediate Last Play Cache initialization..."));
    // Reached before the first suspension, so the loading state has been drawn by the time the
    // constructor returns.
    m_state.setLastPlayLoading();
    redraw();
    try {
        // Right after a login the student's record lands a moment after this screen; the
        // cache's first fetch needs the record's course list, or it finds nothing until its
        // next round minutes later. Wait for it as long as the course load does.
        co_await m_deps.appManager.waitForUserData(clock, CourseListLogic::kUserWaitMs);
        if (!self)
            co_return;
        co_await m_logic->initializeLastPlayCache();
        if (!self)
            co_return;
        logs::courseListScreen(QStringLiteral("✅ Last Play Cache loaded in ") + msSince(start, clock)
                               + QStringLiteral("ms"));
        const auto count = m_state.recentCourses().size();
        m_state.setLastPlayDataAvailable(count > 0);
        if (count > 0)
            logs::courseListScreen(QStringLiteral("📚 Found %1 recent courses").arg(count));
        else
            logs::courseListScreen(QStringLiteral("📭 No recent courses found"));
        if (!m_disposed) {
            redraw();
            logs::courseListScreen(QStringLiteral("🔄 UI refreshed after cache load"));
        }
        // Not awaited: the refresh sleeps for a second first, and waiting for it would hold up the
        // end of the critical start-up by that long.
        refreshLastPlayInBackground();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        logs::courseListScreen(QStringLiteral("❌ Error loading Last Play Cache in ") + msSince(start, clock)
                               + QStringLiteral("ms: ") + failureText(e));
        // The error stays with the recently viewed section and is not rethrown, so a failed cache
        // load does not become a start-up error for the whole screen.
        m_state.setLastPlayError(QStringLiteral("ไม่สามารถโหลดคอร์สล่าสุดได้: ") + failureText(e));
        redraw();
    }
}

QCoro::Task<> CourseListScreenController::startSessionManagement()
{
    QPointer<CourseListScreenController> self(this);
    co_await m_deps.clock.sleep(kSessionDelayMs);
    if (!self)
        co_return;
    m_logic->startServerSessionManagement();
}

QCoro::Task<> CourseListScreenController::bootstrapBackgroundData()
{
    QPointer<CourseListScreenController> self(this);
    Clock &clock = m_deps.clock;
    try {
        co_await clock.sleep(kBackgroundDelayMs);
        if (!self)
            co_return;
        co_await clock.sleep(kBackgroundStepMs);
        if (!self)
            co_return;
        logs::courseListScreen(QStringLiteral("📋 User preferences preloaded"));
        co_await clock.sleep(kBackgroundStepMs);
        if (!self)
            co_return;
        logs::courseListScreen(QStringLiteral("🖼️ Image cache warmed up"));
        // Not awaited. With the waits above, this refresh happens about 500 + 100 + 100 + 1000 =
        // 1700 ms after start-up began.
        refreshLastPlayInBackground();
        logs::courseListScreen(QStringLiteral("🔥 Background data bootstrap completed"));
    } catch (const std::exception &e) {
        logs::courseListScreen(QStringLiteral("⚠️ Background bootstrap warning: ") + failureText(e));
    }
}

// Started both after the cache load and from the background task, each time with its own delay, so
// two refreshes may follow each other.
QCoro::Task<> CourseListScreenController::refreshLastPlayInBackground()
{
    QPointer<CourseListScreenController> self(this);
    co_await m_deps.clock.sleep(kRecentRefreshDelayMs);
    // One check is enough: nothing below suspends, so the controller cannot disappear between
    // these steps.
    if (!self || m_disposed)
        co_return;
    logs::courseListScreen(QStringLiteral("🔄 Starting background Last Play refresh..."));
    try {
        m_logic->refreshRecentCourses();
        const auto count = m_state.recentCourses().size();
        m_state.setLastPlayDataAvailable(count > 0);
        redraw();
        logs::courseListScreen(
            QStringLiteral("✅ Background Last Play refresh completed - ")
            + (count > 0 ? QStringLiteral("Found %1 courses").arg(count) : QStringLiteral("No recent courses")));
    } catch (const std::exception &e) {
        logs::courseListScreen(QStringLiteral("⚠️ Background Last Play refresh failed: ") + failureText(e));
        m_state.setLastPlayError(QStringLiteral("ไม่สามารถอัพเดตข้อมูลล่าสุดได้"));
        redraw();
    }
}

void CourseListScreenController::handleBootstrapError(const QString &error)
{
    logs::courseListScreen(QStringLiteral("🔥 Handling bootstrap error gracefully: ") + error);
    m_state.setError(QStringLiteral("เกิดข้อผิดพลาดในการเริ่มต้น: ") + error);
    redraw();
}

void CourseListScreenController::environmentChanged()
{
    m_deps.contextHolder.setCurrentScreen(m_screen);
    m_logic->validateDeviceSecurity();
}

// ---- input ----

void CourseListScreenController::answerInput(const std::function<void()> &change)
{
    // Both flags must be up before the change, because the redraw it causes runs rebuild() inside
    // this call. A change that redrew later would find them lowered, and every drawn course's
    // last-play record would be read again.
    m_viewOnlyChange = true;
    m_answeringInput = true;
    Q_EMIT answeringInputChanged();
    change();
    m_answeringInput = false;
    Q_EMIT answeringInputChanged();
    m_viewOnlyChange = false;
}

void CourseListScreenController::search(const QString &text)
{
    answerInput([&] { m_logic->updateSearchQuery(text); });
}

void CourseListScreenController::chooseFilter(const QString &label)
{
    // The current filter goes along with the tapped label, so CourseFilterLogic decides what a tap
    // on the chip already selected means.
    answerInput([&] { m_logic->updateFilter(CourseFilterLogic::filterAfterChipTap(label, m_state.selectedFilter())); });
}

void CourseListScreenController::retry()
{
    // Only the course load runs again, not the rest of the start-up.
    m_logic->loadCourseData();
}

const CourseModel *CourseListScreenController::findCourse(const QString &id) const
{
    // A course may be in more than one list; the first match wins, recent before active before
    // expired. The pointer leads into the state's list and holds only until that list changes.
    for (const QList<CourseModel> *list :
         {&m_state.recentCourses(), &m_state.activeCourses(), &m_state.expiredCourses()})
        for (const CourseModel &course : *list)
            if (course.id == id)
                return &course;
    return nullptr;
}

TapGuard *CourseListScreenController::cardGuard(const QString &cardKey)
{
    // The lookup inserts a null entry for a new key, filled in below. Guards stay in the map until
    // the controller goes, so a card that is filtered out and drawn again within its guard time is
    // still disabled.
    TapGuard *&guard = m_cardGuards[cardKey];
    if (!guard) {
        guard = new TapGuard(m_deps.clock, CourseCardFormat::kTapGuardMs, this);
        // The card's button is disabled while its guard holds, and enabled again after.
        connect(guard, &TapGuard::pendingChanged, this, [this] {
            // Only the button's look changes here, so the last-play records need no new read.
            m_viewOnlyChange = true;
            redraw();
            m_viewOnlyChange = false;
        });
    }
    return guard;
}

void CourseListScreenController::tapCard(const QString &cardKey, bool fromButton)
{
    // A card opens exactly when it is drawn as able to: expired cards (by section or by spent
    // time) and the cards of the expired section do not.
    const auto card = m_cards.constFind(cardKey);
    if (card == m_cards.constEnd() || !card->tappable)
        return;
    const CourseModel *course = findCourse(card->courseId);
    // The course is looked up first, so a card whose course has gone does not use up its guard.
    // Accepting can signal pendingChanged, and the rebuild that follows clears m_cards: the card
    // iterator must not be used after this line.
    if (!course || !cardGuard(cardKey)->tryAccept())
        return;
    const CourseModel picked = *course;
    logs::courseCard((fromButton ? QStringLiteral("🚀 Course button tapped: ") : QStringLiteral("🚀 Course tapped: "))
                     + picked.name + QStringLiteral(" (") + picked.id + QLatin1Char(')'));
    const Json map = picked.toMap(m_deps.clock);
    logs::courseListContent(QStringLiteral("📤 Sending course data: ") + picked.id + QStringLiteral(" (") + picked.name
                            + QLatin1Char(')'));
    // The card's guard has already accepted here, even if the screen's guard then refuses. Tap one
    // card at 0 ms and another at 500 ms: the second starts its own guard but opens nothing, as
    // the screen's runs until 1500 ms.
    openCourse(map);
}

void CourseListScreenController::openCourse(const Json &course)
{
    const QString name = json::textOf(course, "name");
    if (m_screenGuard->pending()) {
        logs::courseListScreen(QStringLiteral("🚫 Navigation in progress, ignoring course tap: ") + name);
        return;
    }
    m_screenGuard->tryAccept();
    logs::courseListScreen(QStringLiteral("🎯 Course selected: ") + json::textOf(course, "id") + QStringLiteral(" (")
                           + name + QLatin1Char(')'));
    // Returns without waiting for the lesson screen; a failure arrives later through
    // courseOpenFailed and showOpenFailed().
    m_logic->navigateToCourse(course);
}

void CourseListScreenController::showOpenFailed()
{
    // The lesson screen could not be shown: the press must not pass in silence.
    if (m_disposed || !m_screen.isShown())
        return;
    m_screen.navigator->showSnackBar(SnackBar{
        QStringLiteral("ไม่สามารถเปิดคอร์สได้ กรุณาลองใหม่อีกครั้ง"), {}, QColor(0xFFE53935), kOpenFailedNoticeMs, {}, {}});
}

// ---- logout ----

void CourseListScreenController::logout() { logoutAsync(); }

QCoro::Task<> CourseListScreenController::logoutAsync()
{
    if (m_logoutInProgress)
        co_return;
    QPointer<CourseListScreenController> self(this);
    // A copy in the coroutine's frame, so the move to the welcome screen and the error notice do
    // not depend on the controller.
    ScreenContext screen = m_screen;
    m_logoutInProgress = true;
    Q_EMIT logoutInProgressChanged();
    try {
        co_await m_deps.clock.sleep(kLogoutProgressMs);
        co_await m_deps.appManager.logout();
        if (self && screen.isShown()) {
            // Lowered before the navigation below, since clearing the stack may remove this screen
            // and its controller.
            m_logoutInProgress = false;
            Q_EMIT logoutInProgressChanged();
        }
        if (screen.isShown())
            screen.navigator->clearAndPush(Screen::Welcome);
    } catch (const std::exception &e) {
        if (self && screen.isShown()) {
            m_logoutInProgress = false;
            Q_EMIT logoutInProgressChanged();
        }
        logs::error(QStringLiteral("Logout failed: ") + failureText(e));
        if (screen.isShown())
            screen.navigator->showSnackBar(
                SnackBar{QStringLiteral("เกิดข้อผิดพลาด: ") + failureText(e), {}, QColor(0xFFE53935), 3000, {}, {}});
    }
}

// ---- what the QML draws ----

CourseSectionModel::Section CourseListScreenController::sectionRows(const CourseSection &section)
{
    const QDateTime now = m_deps.clock.now();
    QList<CourseCard> cards;
    cards.reserve(section.courses.size());
    for (const CourseModel &course : section.courses) {
        // Marked as read even when nothing is found, so a course drawn in two sections costs one
        // read per course list. An empty read leaves the older record in m_lastPlay.
        if (!m_lastPlayRead.contains(course.id)) {
            m_lastPlayRead.insert(course.id);
            if (std::optional<Json> record = CourseCardFormat::loadLastPlayData(m_deps.lastPlayCache, course, now))
                m_lastPlay.insert(course.id, std::move(*record));
        }
        const auto held = m_lastPlay.constFind(course.id);
        const Json *lastPlay = held != m_lastPlay.constEnd() ? &*held : nullptr;
        // A card lives in its row: a row with another key holds new cards.
        const QString key = section.rowKey + QLatin1Char('/') + course.id;
        // Looks the guard up without creating one: a card gets its guard at its first accepted
        // lookup in tapCard(), and until then counts as not pending.
        const TapGuard *guard = m_cardGuards.value(key);
        const CourseCardInfo info =
            CourseCardFormat::courseCardInfo(course, section.expired, lastPlay, now, guard && guard->pending());
        const bool tappable = section.opensCourses && !info.expired;
        m_cards.insert(key, CardTarget{course.id, tappable});
        cards.append(CourseCard{key, tappable, info});
    }
    return {section.id, section.title, section.color, section.icon, section.expired, section.rowKey, std::move(cards)};
}

void CourseListScreenController::rebuild()
{
    if (m_disposed)
        return;
    // A new course list means new course objects: their last-play records are read again.
    if (!m_viewOnlyChange)
        m_lastPlayRead.clear();
    // Refilled by sectionRows() below. A late tap on a card that is no longer drawn finds no entry
    // and is ignored.
    m_cards.clear();

    QList<FilterChip> chips;
    const QString selected = m_state.selectedFilter();
    for (const QString &label : m_state.getAvailableFilters()) {
        const bool isSelected = label == selected;
        const ChipStyle style = CourseFilterLogic::chipStyle(label, isSelected);
        chips.append(FilterChip{label, isSelected, style.background, style.border, style.text, style.bold});
    }
    m_chips->update(chips);

    const CourseSections built = CourseSectionsBuilder::build(m_state);
    m_recentForm = built.recentForm;
    m_recentHeader = built.recentHeader;
    m_showActive = built.showActive;
    m_activeHeader = built.activeHeader;
    m_activeHeaderColor = built.activeHeaderColor;
    const auto rowsOf = [this](const std::optional<CourseSection> &section) {
        QList<CourseSectionModel::Section> rows;
        // A missing section gives an empty list, which is still passed to the model so that rows
        // from the previous build go away.
        if (section)
            rows.append(sectionRows(*section));
        return rows;
    };
    m_recentSection->updateSections(rowsOf(built.recent));
    QList<CourseSectionModel::Section> kinds;
    for (const CourseSection &kind : built.activeKinds)
        kinds.append(sectionRows(kind));
    m_activeSections->updateSections(kinds);
    m_expiredSection->updateSections(rowsOf(built.expired));
    // Comes last, when the models and header fields all belong to the same build, so a binding
    // that reads several of them does not mix old and new.
    Q_EMIT viewChanged();
}

} // namespace varnelo
