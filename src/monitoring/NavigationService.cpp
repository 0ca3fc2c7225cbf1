/*
 * Takes the app back to the welcome screen or the course list and shows the time-up dialog,
 * working through the navigator that the context holder has at that moment. That navigator may be
 * null: the way to login then throws, while the other requests log it and return. showWelcomeOnly
 * and returnToCourseList get their navigator from the caller, so they make no such check.
 */
#include "monitoring/NavigationService.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/LogChannels.h"

#include <QPointer>

namespace varnelo {

NavigationService::NavigationService(NavigationContextHolder &context)
    : m_context(context)
{ }

// The missing navigator is reported outside the try block, so that error is logged once and not
// again by the catch below.
void NavigationService::navigateToLogin()
{
    logs::navigationService(QStringLiteral("🚪 Navigating to Login Screen (Force Logout)"));
    Navigator *nav = navigator();
    if (!nav) {
        logs::navigationService(QStringLiteral("❌ Navigator not available"));
        throw NavigationError("Navigator not available");
    }
    try {
        showWelcomeOnly(*nav);
        logs::navigationService(QStringLiteral("✅ Successfully navigated to Login Screen"));
    } catch (const std::exception &e) {
        logs::navigationService(QStringLiteral("❌ Error navigating to login: ") + failureText(e));
        // A bare throw passes on the original exception with its own type.
        throw;
    }
}

void NavigationService::navigateToHome()
{
    logs::navigationService(QStringLiteral("🏠 Navigating to Course List (Home)"));
    Navigator *nav = navigator();
    if (!nav) {
        logs::navigationService(QStringLiteral("❌ Navigator not available"));
        return;
    }
    returnToCourseList(*nav, HomeWay::FirstRoute, logs::navigationService);
}

void NavigationService::showWelcomeOnly(Navigator &navigator)
{
    // Each closed dialog completes as dismissed; the time-up dialog then clears its flag.
    navigator.closeDialogs();
    logs::navigationService(QStringLiteral("🧹 Open dialogs closed"));
    // Reached only if closeDialogs did not throw; otherwise the stack stays as it was.
    navigator.clearAndPush(Screen::Welcome);
}

void NavigationService::returnToCourseList(Navigator &navigator, HomeWay way, const LogChannel &log)
{
    const auto take = [&navigator](HomeWay chosen) {
        // The course list is reachable by kind, so replacing the stack needs no named route.
        if (chosen == HomeWay::NewCourseList)
            navigator.clearAndPush(Screen::CourseList);
        else
            navigator.popToFirst();
    };
    // With NewCourseList asked for, clearAndPush runs first and, if it throws, popToFirst follows;
    // with FirstRoute the order is reversed.
    const HomeWay fallback = way == HomeWay::NewCourseList ? HomeWay::FirstRoute : HomeWay::NewCourseList;
    try {
        take(way);
        log(QStringLiteral("✅ Successfully navigated to CourseListScreen"));
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ Error navigating to home: ") + failureText(e));
        try {
            take(fallback);
            log(fallback == HomeWay::FirstRoute
                    ? QStringLiteral("🔄 Fallback: Popped to root")
                    : QStringLiteral("🔄 Fallback: Replaced the stack with CourseListScreen"));
        } catch (const std::exception &e2) {
            // Both ways failed: the method still returns normally, so the caller learns of it only
            // from the log.
            log(QStringLiteral("❌ Fallback also failed: ") + failureText(e2));
        }
    }
}

void NavigationService::showToast(const QString &type, const QString &message)
{
    logs::navigationService(QStringLiteral("💬 Showing toast: [") + type + QStringLiteral("] ") + message);
    if (!navigator()) {
        logs::navigationService(QStringLiteral("❌ Context not available for toast"));
        return;
    }
    // Any type other than "success" or "error", an empty one included, gets the information mark.
    const QString mark = type == QLatin1String("success") ? QStringLiteral("✅")
                         : type == QLatin1String("error") ? QStringLiteral("❌")
                                                          : QStringLiteral("ℹ️");
    logs::navigationService(mark + QLatin1Char(' ') + message);
}

// The texts are taken by value because the coroutine outlives the caller's arguments while it
// waits.
QCoro::Task<> NavigationService::showTimeUpDialog(QString message, QString title)
{
    if (m_isDialogShowing) {
        logs::navigationService(QStringLiteral("⚠️ Dialog already showing, skipping duplicate"));
        co_return;
    }
    Navigator *nav = navigator();
    if (!nav) {
        logs::navigationService(QStringLiteral("❌ Context not available for dialog"));
        co_return;
    }
    // Nothing suspends between the check above and this line, so a second request on the same
    // thread finds the flag set.
    m_isDialogShowing = true;
    try {
        // One button and not dismissible: it closes by that button or through closeDialogs, and
        // the result is ignored since both end the same way.
        DialogRequest request{title, message, {QStringLiteral("ตกลง")}, false};
        co_await nav->showDialog(request);
        logs::navigationService(QStringLiteral("✅ Dialog closed"));
    } catch (const std::exception &e) {
        logs::navigationService(QStringLiteral("❌ Error showing dialog: ") + failureText(e));
    }
    // Runs after a caught failure too; a flag left set would suppress every later time-up dialog.
    m_isDialogShowing = false;
}

} // namespace varnelo
