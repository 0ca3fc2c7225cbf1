#include "monitoring/NavigationService.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Log.h"

#include <QPointer>

namespace varnelo {

namespace {
constexpr char kTag[] = "NavigationService";

void logLine(const QString &text) { Log::tagged(kTag, text); }
} // namespace

NavigationService::NavigationService(NavigationContextHolder &context)
    : m_context(context)
{ }

void NavigationService::navigateToLogin()
{
    logLine(QStringLiteral("🚪 Navigating to Login Screen (Force Logout)"));
    Navigator *nav = navigator();
    if (!nav) {
        logLine(QStringLiteral("❌ Navigator not available"));
        throw NavigationError("Navigator not available");
    }
    try {
        showWelcomeOnly(*nav);
        logLine(QStringLiteral("✅ Successfully navigated to Login Screen"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("❌ Error navigating to login: ") + failureText(e));
        throw;
    }
}

void NavigationService::navigateToHome()
{
    logLine(QStringLiteral("🏠 Navigating to Course List (Home)"));
    Navigator *nav = navigator();
    if (!nav) {
        logLine(QStringLiteral("❌ Navigator not available"));
        return;
    }
    returnToCourseList(*nav, HomeWay::FirstRoute, kTag);
}

void NavigationService::showWelcomeOnly(Navigator &navigator)
{
    // Each closed dialog completes as dismissed; the time-up dialog then clears its flag.
    navigator.closeDialogs();
    logLine(QStringLiteral("🧹 Open dialogs closed"));
    navigator.clearAndPush(Screen::Welcome);
}

void NavigationService::returnToCourseList(Navigator &navigator, HomeWay way, const char *logTag)
{
    const auto take = [&navigator](HomeWay chosen) {
        // The course list is reachable by kind, so replacing the stack needs no named route.
        if (chosen == HomeWay::NewCourseList)
            navigator.clearAndPush(Screen::CourseList);
        else
            navigator.popToFirst();
    };
    const HomeWay fallback = way == HomeWay::NewCourseList ? HomeWay::FirstRoute : HomeWay::NewCourseList;
    try {
        take(way);
        Log::tagged(logTag, QStringLiteral("✅ Successfully navigated to CourseListScreen"));
    } catch (const std::exception &e) {
        Log::tagged(logTag, QStringLiteral("❌ Error navigating to home: ") + failureText(e));
        try {
            take(fallback);
            Log::tagged(logTag, fallback == HomeWay::FirstRoute
                                    ? QStringLiteral("🔄 Fallback: Popped to root")
                                    : QStringLiteral("🔄 Fallback: Replaced the stack with CourseListScreen"));
        } catch (const std::exception &e2) {
            Log::tagged(logTag, QStringLiteral("❌ Fallback also failed: ") + failureText(e2));
        }
    }
}

void NavigationService::showToast(const QString &type, const QString &message)
{
    logLine(QStringLiteral("💬 Showing toast: [") + type + QStringLiteral("] ") + message);
    if (!navigator()) {
        logLine(QStringLiteral("❌ Context not available for toast"));
        return;
    }
    const QString mark = type == QLatin1String("success") ? QStringLiteral("✅")
                         : type == QLatin1String("error") ? QStringLiteral("❌")
                                                          : QStringLiteral("ℹ️");
    logLine(mark + QLatin1Char(' ') + message);
}

QCoro::Task<> NavigationService::showTimeUpDialog(QString message, QString title)
{
    if (m_isDialogShowing) {
        logLine(QStringLiteral("⚠️ Dialog already showing, skipping duplicate"));
        co_return;
    }
    Navigator *nav = navigator();
    if (!nav) {
        logLine(QStringLiteral("❌ Context not available for dialog"));
        co_return;
    }
    m_isDialogShowing = true;
    try {
        DialogRequest request{title, message, {QStringLiteral("ตกลง")}, false};
        co_await nav->showDialog(request);
        logLine(QStringLiteral("✅ Dialog closed"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("❌ Error showing dialog: ") + failureText(e));
    }
    m_isDialogShowing = false;
}

GlobalNavigationLock::GlobalNavigationLock(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

void GlobalNavigationLock::unlock()
{
    m_isLocked = false;
    processQueue();
}

QCoro::Task<> GlobalNavigationLock::processQueue()
{
    if (m_isProcessingQueue || m_pending.empty())
        co_return;
    QPointer<GlobalNavigationLock> self(this);
    m_isProcessingQueue = true;
    while (!m_pending.empty()) {
        auto operation = std::move(m_pending.front());
        m_pending.pop_front();
        // Let the current frame finish before the deferred action runs.
        co_await m_clock.sleep(0);
        if (!self)
            co_return;
        try {
            operation();
        } catch (...) { }
        co_await m_clock.sleep(50);
        if (!self)
            co_return;
    }
    m_isProcessingQueue = false;
}

void VideoNavigationService::clearCallback()
{
    Log::line(QStringLiteral("[VideoNavigationService] 🧹 Callback cleared"));
}

} // namespace varnelo
