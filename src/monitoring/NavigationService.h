#pragma once
// The services' way onto the navigation stack (the shell's navigator) and the one way back to
// the welcome screen or the course list that the forced logout uses too, and the time-up dialog
// with its one-at-a-time flag.

#include "navigation/NavigationContextHolder.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace varnelo {

class Clock;
class LogChannel;

// The two ways back to the course list. Each is the other's fallback.
enum class HomeWay {
    // A new course list as the only route: a forced return starts the list afresh.
    NewCourseList,
    // Back to the first route, the course list the student came from, as it was left.
    FirstRoute,
};

class NavigationService
{
public:
    explicit NavigationService(NavigationContextHolder &context);

    Navigator *navigator() const { return m_context.navigator(); }

    // Welcome screen as the only route, with every dialog closed. A failure, or no navigator to
    // use, is logged and then thrown on, so that the forced logout can take its last resort.
    void navigateToLogin();
    // Back to the first route (the course list after a login); failures are logged.
    void navigateToHome();

    // The one way off whatever screen is shown, for this service and the forced logout alike.
    // Closes every dialog (the time-up dialog included, or it would stay modal over the welcome
    // and login screens), then makes the welcome screen the only route. Throws what the
    // navigator throws.
    void showWelcomeOnly(Navigator &navigator);
    // The course list at the bottom of the stack: the way asked for, then the other one when it
    // fails. Each attempt is logged on the caller's channel; failures are never passed on.
    void returnToCourseList(Navigator &navigator, HomeWay way, const LogChannel &log);
    // Writes the message to the log only.
    void showToast(const QString &type, const QString &message);
    // Completes when the dialog is closed; a second request while one is open returns at once.
    QCoro::Task<> showTimeUpDialog(QString message, QString title);

    bool isDialogShowing() const { return m_isDialogShowing; }

private:
    NavigationContextHolder &m_context;
    bool m_isDialogShowing = false;
};

} // namespace varnelo
