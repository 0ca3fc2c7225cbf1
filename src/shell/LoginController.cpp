/*
 * Takes a login from the typed fields to the course list, or back to the same screen with a
 * message. login() refuses a second attempt while one runs, loginAsync() checks the fields and
 * waits through loginWithinLimit(), and a reply with a session is stored before the screen is
 * replaced. The user record is then parsed in a queued call that no longer needs this controller.
 * Coroutines here can outlive the screen, so they test a QPointer after a wait before touching
 * members.
 */
#include "shell/LoginController.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "models/UserData.h"
#include "monitoring/AppLifecycleService.h"
#include "monitoring/ForceLogoutService.h"
#include "navigation/NavigationContextHolder.h"
#include "platform/Clipboard.h"
#include "platform/UrlOpener.h"
#include "resume/ResumeCacheManager.h"
#include "session/AppManager.h"
#include "session/AuthService.h"
#include "shell/LoginMessages.h"
#include "shell/LogoutNotice.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QStringList>

namespace varnelo {

namespace {

const QColor kOrange(0xFFFF9800);

// The outcome of one login, shared by the login itself (which keeps running when the
// screen stops waiting) and the screen's limited wait.
class LoginRace : public QObject
{
    Q_OBJECT
public:
    // Set by whichever comes first: a result, a failure or the time limit. Later arrivals see it
    // and leave the outcome alone.
    bool done = false;
    bool timedOut = false;
    std::optional<LoginResult> result;
    std::exception_ptr failure;

    void settle()
    {
        // The flag goes up before the signal, so code woken by settled() already finds the race
        // closed.
        done = true;
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

// An object with the keys Data and error gives "Data, error"; anything that is not an object gives
// an empty string.
QString keysOf(const Json &object)
{
    QStringList keys;
    if (object.is_object())
        for (auto it = object.begin(); it != object.end(); ++it)
            keys << json::qstr(it.key());
    return keys.join(QStringLiteral(", "));
}

// Diagnostics only: what came back, without any value that could be a secret.
void logResultShape(const Json &result)
{
    logs::debug(QStringLiteral("Login result keys: ") + keysOf(result));
    const Json *data = json::find(result, "Data");
    if (!data || !data->is_object())
        return;
    logs::debug(QStringLiteral("Data keys: ") + keysOf(*data));
    if (const Json *courses = json::find(*data, "list_course_lesson_chapter"); courses && courses->is_object()) {
        for (auto it = courses->begin(); it != courses->end(); ++it) {
            const Json *lessons = json::find(it.value(), "list_lesson_chapter");
            // A missing list, or one that is neither object nor array, counts as 0 lessons.
            const qsizetype count =
                lessons && (lessons->is_object() || lessons->is_array()) ? qsizetype(lessons->size()) : 0;
            logs::debug(QStringLiteral("Course ") + json::qstr(it.key()) + QStringLiteral(": ") + QString::number(count)
                        + QStringLiteral(" lessons"));
        }
    }
    // Values are written here, not just keys, so the JSON has to go through Log::maskJson before
    // the dump.
    if (const Json *relation = json::find(*data, "relation_to_course"))
        logs::debug(QStringLiteral("relation_to_course: ") + json::dump(Log::maskJson(*relation)));
}

// The bar's action can run long after this call returns and holds both arguments by reference, so
// they must live at least as long as the bar.
void showPartialLoadWarning(Navigator &navigator, AppManager &appManager)
{
    SnackBar bar;
    bar.text = QStringLiteral("⚠️ โหลดข้อมูลบางส่วนไม่สำเร็จ "
                              "กรุณาลองรีเฟรชหน้าจอ");
    bar.background = kOrange;
    bar.durationMs = 5000;
    bar.actionLabel = QStringLiteral("รีเฟรช");
    bar.action = [&navigator, &appManager] {
        appManager.logout(); // not awaited
        try {
            // replace() needs the id of an existing screen; with an empty stack the login screen
            // is pushed instead.
            if (const auto top = navigator.topScreen())
                navigator.replace(*top, Screen::Login);
            else
                navigator.clearAndPush(Screen::Login);
        } catch (const std::exception &e) {
            logs::debug(QStringLiteral("❌ Could not show the login screen again: ") + QString::fromUtf8(e.what()));
        }
    };
    navigator.showSnackBar(std::move(bar));
}

} // namespace

LoginController::LoginController(ScreenContext screen, LoginDependencies deps, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_deps(std::move(deps))
{
    // The forced logout reaches the screens through the one shown last.
    m_deps.contextHolder.setCurrentScreen(m_screen);
    // The two pictures slide in as the screen appears; the card follows 400 ms later.
    m_deps.clock.after(kCardDelayMs, this, [this] {
        m_cardShown = true;
        Q_EMIT cardShownChanged();
    });
    // The notice object is optional. Without it nothing is relayed, and logoutReason() and
    // logoutTime() return empty strings.
    if (m_deps.logoutNotice)
        connect(m_deps.logoutNotice, &LogoutNotice::changed, this, &LoginController::logoutNoticeChanged);
}

QString LoginController::logoutReason() const
{
    if (!m_deps.logoutNotice || !m_deps.logoutNotice->last())
        return {};
    return m_deps.logoutNotice->last()->reason;
}

QString LoginController::logoutTime() const
{
    if (!m_deps.logoutNotice || !m_deps.logoutNotice->last())
        return {};
    return LogoutNotice::timeText(m_deps.logoutNotice->last()->at);
}

void LoginController::setUsername(const QString &text)
{
    // Writing the same text again emits nothing, which keeps a two-way binding with the input
    // field from looping. The text is stored as typed; trimming waits until loginAsync().
    if (text == m_username)
        return;
    m_username = text;
    Q_EMIT usernameChanged();
}

void LoginController::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    Q_EMIT passwordChanged();
}

bool LoginController::errorIsAboutInternet() const
{
    // Judged from the wording of the message, not from the kind of failure, so rewording a text in
    // LoginMessages can switch the hint on or off.
    return m_errorMessage && loginMessages::isAboutInternet(*m_errorMessage);
}

QString LoginController::networkHint() const { return loginMessages::kNetworkHint; }

void LoginController::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void LoginController::setError(std::optional<QString> message)
{
    // loginAsync() clears the message at the start of an attempt, so the same failure twice in a
    // row still notifies the screen twice.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void LoginController::setProgress(const QString &text, double value)
{
    // Text and value share one signal, so both are stored before it is emitted.
    m_loadingText = text;
    m_loadingProgress = value;
    Q_EMIT progressChanged();
}

// Common end of a failed attempt: unlocks login(), empties the progress and shows the message.
void LoginController::endWithMessage(const QString &message)
{
    setLoading(false);
    setProgress(QString(), 0.0);
    setError(message);
}

void LoginController::toggleObscurePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT obscurePasswordChanged();
}

void LoginController::login()
{
    // loginAsync() runs up to its first wait inside this call and sets the flag on the way, so a
    // second tap is already refused. Empty fields return before the flag is set.
    if (m_isLoading)
        return;
    loginAsync();
}

// Runs the login and a timer against each other and returns or throws whatever settled first. The
// time limit ends only the wait: the login itself carries on, and its late result or failure is
// dropped because done is already set.
QCoro::Task<std::optional<LoginResult>> LoginController::loginWithinLimit(QString username, QString password)
{
    auto race = std::make_shared<LoginRace>();
    // The lambda captures nothing on purpose: its closure is gone after this statement, while its
    // parameters live on in the coroutine's frame. The shared pointer keeps the race alive for a
    // late finish; auth is a reference and must outlive the login.
    [](AuthService &auth, QString user, QString pass, std::shared_ptr<LoginRace> race) -> QCoro::Task<> {
        try {
            auto result = co_await auth.loginWithSingleSession(std::move(user), std::move(pass));
            if (!race->done) {
                race->result = std::move(result);
                race->settle();
            }
        } catch (...) {
            if (!race->done) {
                // Nobody awaits this inner task, so its exception is carried over in the race and
                // rethrown by the outer function.
                race->failure = std::current_exception();
                race->settle();
            }
        }
    }(m_deps.auth, std::move(username), std::move(password), race);

    // The login may have finished without suspending. Its signal has then already been emitted,
    // and waiting for it now would never end.
    if (!race->done) {
        LoginRace *raw = race.get();
        m_deps.clock.after(kLoginLimitMs, raw, [raw] {
            // If the login settled first, the timer must neither mark a timeout nor emit a second
            // time.
            if (raw->done)
                return;
            raw->timedOut = true;
            raw->settle();
        });
        co_await qCoro(raw, &LoginRace::settled);
    }
    // The limit is raised as a ClientError rather than a PlatformTimeoutError, so forFailure()
    // picks its message from the text, not from the typed cases.
    if (race->timedOut)
        throw ClientError(loginMessages::kTimeLimit);
    if (race->failure)
        std::rethrow_exception(race->failure);
    co_return std::move(race->result);
}

QCoro::Task<> LoginController::loginAsync()
{
    // Only the name is trimmed: " ann " is sent as "ann", while a password keeps its spaces and
    // one made of spaces alone passes the check below.
    const QString username = m_username.trimmed();
    const QString password = m_password;
    if (username.isEmpty() || password.isEmpty()) {
        setError(loginMessages::kEmptyFields);
        co_return;
    }

    QPointer<LoginController> self(this);
    setLoading(true);
    setError(std::nullopt);
    // The reason of the last forced logout has been read: this attempt starts afresh.
    if (m_deps.logoutNotice)
        m_deps.logoutNotice->clear();
    // The progress values 0.1, 0.3, 0.6, 0.8 and 1.0 are fixed marks for the stages, not
    // measurements.
    setProgress(QStringLiteral("กำลังเชื่อมต่อเซิร์ฟเวอร์..."), 0.1);
    logs::debug(QStringLiteral("_login pressed: username=") + username);
    setProgress(QStringLiteral("กำลังตรวจสอบข้อมูลผู้ใช้..."), 0.3);

    // The handler only stores the failure. The code after the block can then test self first,
    // since a failure may also arrive when the controller is gone.
    std::exception_ptr failure;
    try {
        std::optional<LoginResult> result = co_await loginWithinLimit(username, password);
        if (!self)
            co_return;
        if (result)
            logResultShape(result->reply);

        // Success means a session in the result. A reply without one goes on to the error handling
        // below, even if it carries no "error".
        if (result && result->session) {
            Log::line(QStringLiteral("✅ Single Session Login Success: Student ID = ") + result->session->studentId);
            setProgress(QStringLiteral("เข้าสู่ระบบสำเร็จ! กำลังเตรียมข้อมูล..."), 0.6);
            // Both monitoring services are reset before the new session is handed to the
            // AppManager.
            if (m_deps.forceLogout)
                m_deps.forceLogout->resetAfterLogin();
            m_deps.lifecycle.resetAfterLogin();
            setProgress(QStringLiteral("กำลังโหลดข้อมูลคอร์ส..."), 0.8);
            if (!m_screen.isShown())
                co_return; // the session stays stored; no record is built
            co_await m_deps.clock.sleep(kPrepareMs);
            if (!self)
                co_return;
            setProgress(QStringLiteral("เสร็จสมบูรณ์!"), 1.0);
            co_await m_deps.clock.sleep(kFinishMs);
            if (!self)
                co_return;
            // There is no wait from here to the return, so storing the session, changing the
            // screen and queuing the record follow one another within this one resumption.
            setLoading(false);
            // The course list finds the session held; the record follows right after.
            m_deps.appManager.setSession(*result->session);
            m_screen.navigator->replace(m_screen.id, Screen::CourseList);
            logs::debug(QStringLiteral("🔄 Creating UserData in background..."));
            // The reply can be large and is moved, not copied; nothing may read result->reply
            // after this.
            scheduleUserDataBuild(std::move(result->reply));
            co_return;
        }

        if (!result) {
            endWithMessage(loginMessages::kNoResult);
            logs::debug(QStringLiteral("❌ Login result is null - no response from server"));
            co_return;
        }

        // An absent "error" is passed on as nullopt, for which forResultError() asks the user to
        // check name and password.
        const std::optional<QString> error = json::optText(result->reply, "error");
        endWithMessage(loginMessages::forResultError(error));
        logs::debug(QStringLiteral("❌ Login failed with error: ") + error.value_or(QStringLiteral("null")));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!self)
        co_return;
    logs::debug(QStringLiteral("❌ Login error: ") + loginMessages::failureTextOf(failure));
    endWithMessage(loginMessages::forFailure(failure));
}

void LoginController::scheduleUserDataBuild(Json result)
{
    // Runs after the login screen has gone: it holds only what lives as long as the process.
    AppManager *appManager = &m_deps.appManager;
    ResumeCacheManager *resumeCache = &m_deps.resumeCache;
    Navigator *navigator = m_screen.navigator;
    // Queued, so the parsing starts from the event loop and not inside the login coroutine. With
    // appManager as context, Qt runs it in that object's thread and drops it if the object is
    // destroyed first.
    QMetaObject::invokeMethod(
        appManager,
        [appManager, resumeCache, navigator, result = std::move(result)]() mutable {
            // Exceptions must not escape into Qt's event loop. If parsing throws, no record is set
            // and the sync is not restarted, but the session stored earlier is still held.
            try {
                logs::debug(QStringLiteral("📦 Parsing API response..."));
                UserData record = UserData::fromApiResponse(std::move(result));
                // The counts are read before the record is moved into the AppManager in the next
                // step.
                logs::debug(QStringLiteral("✅ UserData created - ") + QString::number(record.courseCodes.size())
                            + QStringLiteral(" courses, ") + QString::number(record.courseData->size())
                            + QStringLiteral(" course data items"));
                logs::debug(QStringLiteral("💾 Saving to AppManager..."));
                appManager->setUserData(std::move(record));
                logs::debug(QStringLiteral("🔄 Starting background sync..."));
                // Comes after setUserData(), so the sync restarts with the new record in place.
                resumeCache->restartBackgroundSync();
                logs::debug(QStringLiteral("✅ All user data loaded and initialized"));
            } catch (const std::exception &e) {
                logs::debug(QStringLiteral("❌ Error creating UserData: ") + failureText(e));
                // Shown over whatever replaced the login screen: the student can start again.
                if (navigator)
                    showPartialLoadWarning(*navigator, *appManager);
            }
        },
        Qt::QueuedConnection);
}

void LoginController::forgotPassword() { forgotPasswordAsync(); }

QCoro::Task<> LoginController::forgotPasswordAsync()
{
    QPointer<LoginController> self(this);
    const QString address = m_deps.passwordRecoveryUrl;
    // Taken before the first wait, so the second attempt to open the page needs no member of a
    // controller that may be gone by then.
    UrlOpener &opener = m_deps.urlOpener;
    logs::debug(QStringLiteral("Opening password recovery page: ") + address);
    bool opened = co_await opener.open(QUrl(address), UrlOpener::Mode::PlatformDefault);
    // The external browser is tried only after the platform default reports failure; the snack bar
    // appears when both have failed.
    if (!opened) {
        logs::debug(QStringLiteral("Platform default failed, trying external browser"));
        opened = co_await opener.open(QUrl(address), UrlOpener::Mode::ExternalApplication);
    }
    if (opened) {
        logs::debug(QStringLiteral("URL launched successfully"));
        co_return;
    }
    logs::debug(QStringLiteral("❌ Could not open the password recovery page"));
    if (!self || !m_screen.isShown())
        co_return;

    QString shown = address;
    if (shown.startsWith(QLatin1String("https://")))
        shown.remove(0, 8);
    Navigator &navigator = *m_screen.navigator;
    Clipboard &clipboard = m_deps.clipboard;
    SnackBar bar;
    bar.text = QStringLiteral("ไม่สามารถเปิดลิงก์ได้ กรุณาเข้าไปที่ ") + shown + QStringLiteral(" ด้วยตนเอง");
    bar.background = kOrange;
    bar.actionLabel = QStringLiteral("คัดลอก");
    // The action captures the navigator, the clipboard and a copy of the address but not this,
    // because the bar may still be up after the login screen has gone.
    bar.action = [&navigator, &clipboard, address] {
        clipboard.setText(address);
        SnackBar copied;
        copied.text = QStringLiteral("คัดลอกลิงก์แล้ว");
        copied.durationMs = 2000;
        navigator.showSnackBar(std::move(copied));
    };
    navigator.showSnackBar(std::move(bar));
}

void LoginController::openTerms()
{
    // Pushed on top rather than replacing, so the login screen stays in the stack with its fields.
    // Nothing happens once it is no longer shown.
    if (m_screen.isShown())
        m_screen.navigator->push(Screen::Terms);
}

void LoginController::openPrivacy()
{
    if (m_screen.isShown())
        m_screen.navigator->push(Screen::Privacy);
}

} // namespace varnelo

#include "LoginController.moc"
