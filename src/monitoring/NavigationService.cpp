#include "monitoring/NavigationService.h"

#include "core/Clock.h"
#include "core/ClientError.h"
#include "core/Log.h"

#include <QPointer>

namespace varnelo {

namespace {
void logLine(const QString &text)
{
    Log::tagged("NavigationService", text);
}
} // namespace

NavigationService::NavigationService(NavigationContextHolder &context)
    : m_context(context)
{
}

void NavigationService::navigateToLogin()
{
    logLine(QStringLiteral("🚪 Navigating to Login Screen (Force Logout)"));
    Navigator *nav = navigator();
    if (!nav) {
        logLine(QStringLiteral("❌ Navigator not available"));
        return;
    }
    try {
        // A dialog would otherwise stay modal over the welcome and login screens.
        closeDialogs(*nav);
        nav->clearAndPush(Screen::Welcome);
        logLine(QStringLiteral("✅ Successfully navigated to Login Screen"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("❌ Error navigating to login: ") + failureText(e));
    }
}

void NavigationService::closeDialogs(Navigator &navigator)
{
    // Each closed dialog completes as dismissed; the time-up dialog then clears its flag.
    navigator.closeDialogs();
    logLine(QStringLiteral("🧹 Open dialogs closed"));
}

void NavigationService::navigateToHome()
{
    logLine(QStringLiteral("🏠 Navigating to Course List (Home)"));
    Navigator *nav = navigator();
    if (!nav) {
        logLine(QStringLiteral("❌ Navigator not available"));
        return;
    }
    try {
        nav->popToFirst();
        logLine(QStringLiteral("✅ Successfully navigated to CourseListScreen"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("❌ Error navigating to home: ") + failureText(e));
        // The course list is reachable by kind, so the fallback can really replace the stack.
        try {
            nav->clearAndPush(Screen::CourseList);
        } catch (const std::exception &e2) {
            logLine(QStringLiteral("❌ Error navigating to course list route: ") + failureText(e2));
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
        : type == QLatin1String("error")                   ? QStringLiteral("❌")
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
{
}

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
        } catch (...) {
        }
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
