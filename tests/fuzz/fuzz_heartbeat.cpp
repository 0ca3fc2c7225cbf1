// The reply side of a watched session: one reply from the sync endpoint, given to a heartbeat,
// to a playback report (the sync client obeys its command, the response handler reads it) and
// to a LOGOUT event, with the services wired as the application wires them. The network is an
// HTTP client that answers every request with the input; time is virtual and run out, so every
// delayed step (dialogs, navigation, the heartbeat's next beat) happens within the input.
//
// Input: the first byte chooses the status and the content type, the rest is the body.
// Properties: a reply ends the session only when it carries a server command or a login token of
// another device (a broken, foreign or failed reply never logs the student out), and once the
// heartbeat stops no timer is left running.
#include "FuzzSupport.h"

#include "app/SessionWiring.h"
#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "models/UserData.h"
#include "monitoring/ApiHelper.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/ForceLogoutService.h"
#include "monitoring/GlobalNavigationLock.h"
#include "monitoring/HeartbeatResponseHandler.h"
#include "monitoring/HeartbeatService.h"
#include "monitoring/NavigationService.h"
#include "monitoring/VideoTrackingService.h"
#include "navigation/NavigationContextHolder.h"
#include "protocol/ApiConfig.h"
#include "protocol/DeviceInfoProvider.h"
#include "protocol/ServerReply.h"
#include "session/AppManager.h"
#include "session/AuthService.h"
#include "session/NetworkDebugger.h"
#include "session/SecureStorageService.h"
#include "support/FakePlatformInfo.h"
#include "support/MemoryPreferences.h"
#include "support/MemorySecureStore.h"
#include "support/RecordingNavigator.h"

#include <QCoreApplication>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kStudent = QStringLiteral("std-4242");
const QString kToken = QStringLiteral("|FuzzLoginToken|");
const QString kCourse = QStringLiteral("PHY-M4-BASIC");

BuildSettings settings()
{
    const QByteArray text =
        R"({"baseUrl":"https://127.0.0.1:1","documentFileOrigin":"https://127.0.0.1:1",)"
        R"("loginPathToken":"LoginTokenLoginTokenLoginTokenLoginTokenLoginTokenLoginTokenLogi",)"
        R"("syncPathToken":"SyncTokenSyncTokenSyncTokenSyncTokenSyncTokenSyncTokenSyncTokenSy",)"
        R"("lastPlayPathToken":"LastPlayTokenLastPlayTokenLastPlayTokenLastPlayTokenLastPlayToke",)"
        R"("printDocumentPathToken":"PrintTokenPrintTokenPrintTokenPrintTokenPrintTokenPrintTokenPrin",)"
        R"("tabletDocumentPathToken":"TabletTokenTabletTokenTabletTokenTabletTokenTabletTokenTabletTok"})";
    QString error;
    auto parsed = BuildSettings::fromJson(text, QStringLiteral("/"), &error);
    fuzz::check(parsed.has_value(), "the fuzz settings are valid");
    return *parsed;
}

// Answers every request with the same reply, at once.
class ReplyingHttpClient final : public HttpClient
{
public:
    ReplyingHttpClient(Clock &clock, HttpResponse reply)
        : HttpClient(clock, QList<QSslCertificate>())
        , m_reply(std::move(reply))
    { }

protected:
    QCoro::Task<HttpResponse> send(Method, QUrl, HttpHeaders, QByteArray, qint64, const QObject *) override
    {
        co_return m_reply;
    }

private:
    HttpResponse m_reply;
};

HttpResponse responseOf(const uint8_t *data, size_t size)
{
    static const int kStatuses[] = {200, 200, 200, 200, 500, 503, 302, 404};
    static const char *const kTypes[] = {"application/json; charset=utf-8", "application/json",
                                         "text/html; charset=iso-8859-1", ""};
    HttpResponse response = fuzz::jsonResponse(data + 1, size - 1);
    response.status = kStatuses[data[0] & 7];
    response.contentType = kTypes[(data[0] >> 3) & 3];
    return response;
}

// Whether the reply may end the session: a command, or a login token in the course data, which
// another device's login may have replaced.
bool mayEndSession(const HttpResponse &response)
{
    const ServerReply reply(response);
    if (reply.status() != 200)
        return false;
    const std::optional<Json> object = reply.object();
    if (!object)
        return false;
    if (json::find(*object, "AppProcess"))
        return true;
    const Json *data = json::find(*object, "Data");
    return data && data->is_array() && !data->empty() && data->front().is_object()
           && json::find(data->front(), "student_account_encrypted_2_password");
}

// The services of one logged-in session, as the application wires them.
struct Session
{
    explicit Session(HttpResponse reply)
        : http(clock, std::move(reply))
    {
        connectSession(appManager, {.apiHelper = &apiHelper, .heartbeat = &heartbeat});
        holder.setNavigator(&navigator);
        navigator.push(Screen::CourseList);
        store.setValue(QString::fromLatin1(SecureStorageService::kStudentId), kStudent);
        store.setValue(QString::fromLatin1(SecureStorageService::kLoginToken), kToken);
        UserData user;
        user.studentId = kStudent;
        user.loginToken = kToken;
        appManager.setUserData(user);
    }

    // Runs the delayed steps out, 25 s of virtual time at the most (the longest delay of a
    // command's handling is 5 s; a beat comes every 15 s): each turn fires what is due and
    // lets queued work run. Stops early once no timer runs.
    void runOut()
    {
        for (int turn = 0; turn < 10; ++turn) {
            settle();
            if (clock.activeTimerCount() == 0)
                break;
            clock.advance(2500);
        }
        settle();
    }
    // Queued work, then the objects let go of with deleteLater(): there is no event loop to
    // delete them, and left alone they pile up over the inputs.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool loggedIn() const
    {
        return appManager.userData().has_value()
               && store.value(QString::fromLatin1(SecureStorageService::kLoginToken)).has_value();
    }

    VirtualClock clock;
    BuildSettings buildSettings = settings();
    ReplyingHttpClient http;
    FakePlatformInfo platform;
    ApiConfig apiConfig{buildSettings};
    DeviceInfoProvider deviceInfo{platform};
    MemorySecureStore store;
    SecureStorageService storage{store, clock};
    NetworkDebugger debugger{http, buildSettings, apiConfig, clock};
    AuthService auth{http, apiConfig, deviceInfo, storage, debugger, clock};
    AppManager appManager{auth};
    MemoryPreferences preferences;
    RecordingNavigator navigator;
    NavigationContextHolder holder;
    NavigationService navigation{holder};
    GlobalNavigationLock lock{clock};
    ForceLogoutService forceLogout{appManager, navigation, lock, holder, clock};
    EnhancedApiClient apiClient{http, apiConfig, storage, forceLogout};
    ApiHelper apiHelper{apiClient, deviceInfo, forceLogout};
    HeartbeatService heartbeat{auth, apiHelper, storage, forceLogout, clock};
    HeartbeatResponseHandler handler{appManager, forceLogout, navigation, heartbeat, preferences, clock};
    VideoTrackingService tracking{appManager, storage, deviceInfo, apiClient, handler};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const HttpResponse response = responseOf(data, size);
    const bool mayEnd = mayEndSession(response);
    {
        Session session(response);

        // A watched chapter: the heartbeat beats in PLAYING mode, a report goes with it.
        session.heartbeat.updateCourseInfo(QStringLiteral("7"), kCourse, 1, QStringLiteral("3"));
        session.heartbeat.setWatchingVideo(true);
        session.heartbeat.startHeartbeat();
        session.tracking.sendPlayingEvent(QStringLiteral("7"), kCourse, 42, QStringLiteral("3"), kStudent);
        session.runOut();
        fuzz::check(mayEnd || session.loggedIn(), "a reply without a command or a token kept the session");

        // The heartbeat's stop sends this device's LOGOUT event through the sync client.
        session.heartbeat.stopHeartbeat(QStringLiteral("fuzz input done"));
        session.runOut();
        fuzz::check(session.clock.activeTimerCount() == 0, "no timer is left running once the heartbeat stops");
    }
    // What the session's end let go of.
    Session::settle();
    return 0;
}
