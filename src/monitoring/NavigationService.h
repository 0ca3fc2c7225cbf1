#pragma once
// The services' way onto the navigation stack (the shell's navigator), the time-up dialog with
// its one-at-a-time flag, the queue of deferred navigation actions, and the video screens'
// callback registry.

#include "navigation/NavigationContextHolder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

namespace varnelo {

class Clock;

class NavigationService
{
public:
    explicit NavigationService(NavigationContextHolder &context);

    Navigator *navigator() const { return m_context.navigator(); }

    // Welcome screen as the only route, with every dialog closed; failures are logged, never
    // passed on.
    void navigateToLogin();
    // Closes every dialog of the navigator, the time-up dialog included.
    void closeDialogs(Navigator &navigator);
    // Back to the first route (the course list after a login); failures are logged.
    void navigateToHome();
    // Writes the message to the log only.
    void showToast(const QString &type, const QString &message);
    // Completes when the dialog is closed; a second request while one is open returns at once.
    QCoro::Task<> showTimeUpDialog(QString message, QString title);

    bool isDialogShowing() const { return m_isDialogShowing; }

private:
    NavigationContextHolder &m_context;
    bool m_isDialogShowing = false;
};

class GlobalNavigationLock : public QObject
{
    Q_OBJECT
public:
    explicit GlobalNavigationLock(Clock &clock, QObject *parent = nullptr);

    bool isLocked() const { return m_isLocked; }
    bool isProcessingQueue() const { return m_isProcessingQueue; }
    void lock() { m_isLocked = true; }
    void enqueue(std::function<void()> operation) { m_pending.push_back(std::move(operation)); }
    // Clears the lock and drains the queue, first in first out.
    void unlock();

private:
    QCoro::Task<> processQueue();

    Clock &m_clock;
    bool m_isLocked = false;
    bool m_isProcessingQueue = false;
    std::deque<std::function<void()>> m_pending;
};

class VideoNavigationService
{
public:
    void clearCallback();
};

} // namespace varnelo
