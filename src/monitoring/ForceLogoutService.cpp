/*
 * Shows a notice on the active screen, waits a moment on the Clock, then changes the screen: to
 * the login after AppManager's logout, or to a new course list with the session kept.
 * m_isProcessing covers both, m_globalActive marks a forced logout, and m_navigationInProgress
 * guards the navigation step. A forced logout that finds one of the first two set waits and looks
 * again, while a return to the course list that finds m_isProcessing set is dropped. At its end a
 * forced logout releases GlobalNavigationLock, which starts the queued navigation.
 */
#include "monitoring/ForceLogoutService.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/LogChannels.h"
#include "monitoring/GlobalNavigationLock.h"
#include "monitoring/NavigationService.h"
#include "session/AppManager.h"

#include <QPointer>

namespace varnelo {

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

ForceLogoutService::ForceLogoutService(AppManager &appManager, NavigationService &navigation,
                                       GlobalNavigationLock &lock, NavigationContextHolder &context, Clock &clock,
                                       QObject *parent)
    : QObject(parent)
    , m_appManager(appManager)
    , m_navigation(navigation)
    , m_lock(lock)
    , m_context(context)
    , m_clock(clock)
{ }

QCoro::Task<> ForceLogoutService::forceLogoutImmediate(std::optional<QString> customMessage)
{
    QPointer<ForceLogoutService> self(this);
    if (m_isProcessing || m_globalActive) {
        logs::forceLogout(QStringLiteral("Already processing (isProcessing: ") + boolText(m_isProcessing)
                          + QStringLiteral(", globalActive: ") + boolText(m_globalActive) + QStringLiteral(")"));
        // Only another forced logout makes this one redundant; a forced return to the course
        // list leaves the session in place, so the logout still has to happen after it.
        const bool logoutUnderWay = m_globalActive;
        // The usual delays are 300 ms for a logout and 1000 ms for a return home, so flags still
        // set after these 5000 ms are taken as stuck. A LOGOUT that meets a return home finds the
        // flags clear by then and runs in the branch below.
        co_await m_clock.sleep(kStuckFlagsMs);
        if (!self)
            co_return;
        if (m_isProcessing || m_globalActive) {
            logs::forceLogout(QStringLiteral("🚨 CRITICAL: Flags stuck for >5s, force resetting..."));
            // Both flags must drop before the call below, which would otherwise enter this waiting
            // branch again instead of logging out.
            m_isProcessing = false;
            m_globalActive = false;
            m_lock.unlock();
            co_await forceLogoutImmediate(customMessage);
        } else if (!logoutUnderWay) {
            logs::forceLogout(QStringLiteral("🔁 Navigation to home finished - running the deferred force logout"));
            co_await forceLogoutImmediate(customMessage);
        }
        co_return;
    }

    logs::forceLogout(QStringLiteral("🚨 Starting immediate force logout..."));
    m_isProcessing = true;
    m_globalActive = true;
    const QString notice = customMessage.value_or(QStringLiteral("มีการเข้าสู่ระบบจากอุปกรณ์อื่น กำลังออกจากระบบ..."));
    // The flags are already up, so a slot that reads globalActive sees the logout under way, and
    // one that calls forceLogoutImmediate again lands in the waiting branch.
    Q_EMIT forcedLogoutStarted(notice);
    try {
        // The notice is optional: with no screen shown it is left out and the logout goes ahead
        // all the same.
        if (auto context = m_context.activeScreen(); context && context->isShown()) {
            SnackBar bar;
            bar.text = notice;
            bar.background = kRed;
            bar.durationMs = int(kLogoutNoticeMs);
            context->navigator->showSnackBar(bar);
        }
        co_await m_clock.sleep(kLogoutDelayMs);
        if (!self)
            co_return;
        logs::forceLogout(QStringLiteral("🚀 Bypassing navigation lock for emergency logout..."));
        navigateToLoginEmergency();
    } catch (const std::exception &e) {
        logs::forceLogout(QStringLiteral("Error during immediate logout: ") + failureText(e));
    }
    if (!self)
        co_return;
    // Reached after success and after a caught exception alike, so that a failed attempt does not
    // block the next one. Unlocking also starts the drain of the navigation queue.
    logs::forceLogout(QStringLiteral("🧹 Force resetting flags in finally block..."));
    m_isProcessing = false;
    m_globalActive = false;
    m_lock.unlock();
    m_navigationInProgress = false;
}

void ForceLogoutService::navigateToLoginEmergency()
{
    if (m_navigationInProgress) {
        logs::forceLogout(QStringLiteral("Navigation already in progress, skipping emergency"));
        return;
    }
    logs::forceLogout(QStringLiteral("🚨 EMERGENCY: Force logout navigation bypassing all locks"));
    m_navigationInProgress = true;
    try {
        runEmergencyLogout(); // runs on; the flags are released without waiting for it
    } catch (const std::exception &e) {
        logs::forceLogout(QStringLiteral("❌ Critical emergency navigation error: ") + failureText(e));
        emergencyFallbackNavigation();
    }
    m_navigationInProgress = false;
}

// Heads for the login screen whether or not the logout succeeded. If navigateToLogin throws in
// either case, emergencyFallbackNavigation tries once more through the active screen's own
// navigator.
QCoro::Task<> ForceLogoutService::runEmergencyLogout()
{
    QPointer<ForceLogoutService> self(this);
    // Carries the failure past the catch, so that one test of self comes before both branches;
    // empty means that the logout succeeded.
    std::optional<QString> logoutFailure;
    try {
        co_await m_appManager.logout();
    } catch (const std::exception &e) {
        logoutFailure = failureText(e);
    }
    if (!self)
        co_return;
    if (!logoutFailure) {
        logs::forceLogout(QStringLiteral("✅ Emergency logout completed"));
        try {
            m_navigation.navigateToLogin();
            logs::forceLogout(QStringLiteral("✅ Emergency navigation to login successful"));
        } catch (const std::exception &e) {
            logs::forceLogout(QStringLiteral("❌ Emergency navigation failed: ") + failureText(e));
            emergencyFallbackNavigation();
        }
    } else {
        logs::forceLogout(QStringLiteral("❌ Emergency logout failed: ") + *logoutFailure);
        try {
            m_navigation.navigateToLogin();
            logs::forceLogout(QStringLiteral("⚠️ Emergency navigation after logout failure"));
        } catch (const std::exception &) {
            logs::forceLogout(QStringLiteral("❌ Both logout and navigation failed"));
            emergencyFallbackNavigation();
        }
    }
}

// Shows the welcome screen through the navigator of the active screen, without navigateToLogin.
// With no screen shown there is no navigator to use, and the attempt ends with a log line.
void ForceLogoutService::emergencyFallbackNavigation()
{
    logs::forceLogout(QStringLiteral("🆘 LAST RESORT: Using direct context navigation"));
    auto context = m_context.activeScreen();
    if (!context || !context->isShown()) {
        logs::forceLogout(QStringLiteral("🆘 No context available for emergency navigation"));
        return;
    }
    try {
        m_navigation.showWelcomeOnly(*context->navigator);
        logs::forceLogout(QStringLiteral("🆘 Direct context navigation successful"));
    } catch (const std::exception &e) {
        logs::forceLogout(QStringLiteral("🆘 Even direct navigation failed: ") + failureText(e));
        // Tested again because the failed navigation may have taken the screen away. If it is
        // still there, the user is asked to close the app and open it again.
        if (context->isShown()) {
            SnackBar bar;
            bar.text = QStringLiteral("🚨 กรุณาปิดแอปและเปิดใหม่");
            bar.background = kRed;
            bar.durationMs = int(kLastResortNoticeMs);
            context->navigator->showSnackBar(bar);
        }
    }
}

QCoro::Task<> ForceLogoutService::navigateToHomeImmediate(QString message, QString title,
                                                          std::optional<QColor> backgroundColor)
{
    // A second request is dropped, not queued: the run that holds the flag is already leaving the
    // screen.
    if (m_isProcessing) {
        logs::forceLogout(QStringLiteral("Already processing, skipping immediate navigation"));
        co_return;
    }
    QPointer<ForceLogoutService> self(this);
    logs::forceLogout(QStringLiteral("🏠 Starting immediate navigation to home..."));
    // m_globalActive stays false here. That is how a forced logout arriving in the meantime can
    // tell that the session is still in place and that it must run afterwards.
    m_isProcessing = true;
    try {
        if (auto context = m_context.activeScreen(); context && context->isShown()) {
            SnackBar bar;
            bar.title = title;
            bar.text = message;
            bar.background = backgroundColor.value_or(kOrange);
            bar.durationMs = int(kHomeNoticeMs);
            context->navigator->showSnackBar(bar);
        }
        // The change of screen comes 1000 ms into a notice set to last 2000 ms, which leaves time
        // to read why the screen goes away.
        co_await m_clock.sleep(kHomeDelayMs);
        if (!self)
            co_return;
        navigateToHome();
    } catch (const std::exception &e) {
        logs::forceLogout(QStringLiteral("Error during immediate navigation: ") + failureText(e));
    }
    if (self)
        m_isProcessing = false;
}

void ForceLogoutService::navigateToHome()
{
    // Looked up afresh after the delay, since the screen that showed the notice may have been
    // closed by now.
    auto context = m_context.activeScreen();
    if (!context || !context->isShown()) {
        logs::forceLogout(QStringLiteral("Context not available for home navigation"));
        return;
    }
    // While this is set, navigateToLoginEmergency skips its work, so the two navigations do not
    // overlap.
    m_navigationInProgress = true;
    // A new course list, so that it starts afresh; popping back to the first route is the fallback.
    m_navigation.returnToCourseList(*context->navigator, HomeWay::NewCourseList, logs::forceLogout);
    m_navigationInProgress = false;
}

void ForceLogoutService::resetAfterLogin()
{
    logs::forceLogoutService(QStringLiteral("🔄 RESET: Resetting after successful login"));
    // m_isProcessing is left to the run that set it, which clears it at its own end.
    m_globalActive = false;
    logs::forceLogoutService(QStringLiteral("✅ RESET: Force logout state cleared"));
}

} // namespace varnelo
