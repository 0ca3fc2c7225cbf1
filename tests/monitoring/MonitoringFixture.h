/*
 * Holds the shared setup for tests of forced logout, forced return, heartbeat and dialogs. The
 * constructor hands the monitoring services to the application's own wiring and puts a course list
 * on the navigator, so a test starts one screen deep. Requests reach the local server, which
 * answers through the test's handler or with a plain success. Screen changes, snack bars and
 * dialogs end up in a recorder that tests read afterwards, and delays run on the virtual clock the
 * services share.
 */
#pragma once
// The session-monitoring services on top of the session fixture, as the application wires
// them: a local TLS test server for the sync endpoint, a navigator whose dialogs can stay
// open, and virtual time.

#include "core/Gate.h"
#include "models/UserData.h"
#include "monitoring/ApiHelper.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/ForceLogoutService.h"
#include "monitoring/GlobalNavigationLock.h"
#include "monitoring/HeartbeatResponseHandler.h"
#include "monitoring/HeartbeatService.h"
#include "monitoring/NavigationService.h"
#include "navigation/NavigationContextHolder.h"
#include "support/Async.h"
#include "support/RecordingNavigator.h"
#include "support/SessionFixture.h"

namespace varnelo::test {

inline const QString kStudent = QStringLiteral("std-4242");
inline const QString kLoginToken = QStringLiteral("|Mon1torTok3n|");
inline const QString kOtherToken = QStringLiteral("|0therDev1ce|");

// A recording navigator whose dialogs stay open for dialogOpenMs of virtual time, or until
// closeDialogs.
class DialogHoldingNavigator final : public Navigator
{
public:
    explicit DialogHoldingNavigator(Clock &clock)
        : m_clock(clock)
    { }
    ScreenId push(Screen s, QVariantMap a = {}) override { return rec.push(s, std::move(a)); }
    ScreenId replace(ScreenId t, Screen s, QVariantMap a = {}) override { return rec.replace(t, s, std::move(a)); }
    ScreenId clearAndPush(Screen s, QVariantMap a = {}) override
    {
        // Throws before the recorder is reached, so a call refused this way leaves no entry in
        // rec.calls.
        if (failClearAndPush)
            throw NavigationError("clearAndPush refused");
        return rec.clearAndPush(s, std::move(a));
    }
    bool pop() override { return rec.pop(); }
    void popToFirst() override { rec.popToFirst(); }
    bool isShown(ScreenId s) const override { return rec.isShown(s); }
    std::optional<ScreenId> topScreen() const override { return rec.topScreen(); }
    int depth() const override { return rec.depth(); }
    void showSnackBar(SnackBar bar) override { rec.showSnackBar(std::move(bar)); }
    QCoro::Task<int> showDialog(DialogRequest dialog) override
    {
        rec.dialogs.push_back(dialog);
        ++openDialogs;
        // The copies kept in m_open and in the timer must open this same gate, otherwise the wait
        // below would never end.
        Gate closed;
        const auto answer = std::make_shared<int>(0);
        if (dialogOpenMs > 0) {
            m_open.push_back({closed, answer});
            m_clock.after(dialogOpenMs, &m_clock, [closed] { closed.open(); });
        } else {
            // With no open time the gate is already open at the wait, so the dialog answers 0
            // straight away.
            closed.open();
        }
        co_await closed;
        --openDialogs;
        co_return *answer;
    }
    void closeDialogs() override
    {
        rec.closeDialogs();
        // Taking the list out first leaves m_open empty while the gates open, so a dialog opened
        // by resumed code cannot disturb this loop.
        for (auto &[closed, answer] : std::exchange(m_open, {})) {
            // Entries whose time ran out are still in the list; their gate is open, and they keep
            // the answer 0. Only a dialog cut short answers -1.
            if (!closed.isOpen())
                *answer = -1;
            closed.open();
        }
    }

    RecordingNavigator rec;
    qint64 dialogOpenMs = 0;
    int openDialogs = 0;
    bool failClearAndPush = false;

private:
    // Held by reference, so the clock must outlive the navigator.
    Clock &m_clock;
    std::vector<std::pair<Gate, std::shared_ptr<int>>> m_open;
};

struct MonitoringFixture : SessionFixture
{
    // The resume caches stay unconnected: their requests would mix with the ones counted here.
    explicit MonitoringFixture(ProtocolSetup setup = {})
        : SessionFixture(std::move(setup), /*connectCaches=*/false)
    {
        connectSession(appManager, {.apiHelper = &apiHelper, .heartbeat = &heartbeat, .http = &http});
        holder.setNavigator(&navigator);
        navigator.push(Screen::CourseList);
        server.setHandler([this](const TestRequest &request) {
            const QString event = request.field(QStringLiteral("event_name"));
            // Looked up on each request, so a test may set or change syncReply after construction.
            if (syncReply)
                return syncReply(event, request);
            return TestReply::json(Json{{"AppMessage", "Done!"}, {"ServerClockString", "2026-01-15 10:00:00"}});
        });
    }

    // Logged in: the session pair in the store and the record in AppManager.
    void logIn(const QString &token = kLoginToken)
    {
        // Blocks until the pair is stored, so a service that reads the store afterwards finds it.
        await(storage.saveSession(kStudent, token));
        UserData user;
        user.studentId = kStudent;
        user.loginToken = token;
        appManager.setUserData(user);
    }

    // The requests of one event name, in order.
    QList<TestRequest> events(const QString &name) const
    {
        QList<TestRequest> out;
        for (const TestRequest &r : server.requests())
            if (r.field(QStringLiteral("event_name")) == name)
                out << r;
        return out;
    }

    bool onWelcomeOnly() const { return navigator.rec.depth() == 1 && navigator.rec.topKind() == Screen::Welcome; }

    // Gives a log line that contains either token; tests expect it to be empty.
    QString leakedToken() const { return log.lineWithSecret({kLoginToken, kOtherToken}); }

    std::function<TestReply(const QString &event, const TestRequest &)> syncReply;
    // Members are built in the order declared and take references to earlier ones, so a service
    // must stay below everything it is given.
    DialogHoldingNavigator navigator{clock};
    NavigationContextHolder holder;
    NavigationService navigation{holder};
    GlobalNavigationLock lock{clock};
    ForceLogoutService forceLogout{appManager, navigation, lock, holder, clock};
    EnhancedApiClient apiClient{http, apiConfig, storage, forceLogout};
    ApiHelper apiHelper{apiClient, deviceInfo, forceLogout};
    HeartbeatService heartbeat{auth, apiHelper, storage, forceLogout, clock};
    HeartbeatResponseHandler handler{appManager, forceLogout, navigation, heartbeat, preferencesInUse, clock};
};

inline TestReply commandReply(const Json &appProcess)
{
    Json body{{"AppMessage", "Done!"}, {"ServerClockString", "2026-01-15 10:00:00"}};
    // A discarded value leaves AppProcess out of the reply, while a null one is still sent as
    // null.
    if (!appProcess.is_discarded())
        body["AppProcess"] = appProcess;
    return TestReply::json(body);
}

} // namespace varnelo::test
