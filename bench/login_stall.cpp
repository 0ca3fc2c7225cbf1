// The longest time the UI thread's event loop is held up while the big account logs in: from
// the press of the login button, over the reply's 7.9 MB through TLS, to the course list's
// lists filled. A 1 ms timer on the UI thread notes every gap between its ticks; the longest
// is the worst stall a student would feel (goal: one frame, 16 ms).
//
// The login screen's logic, the session and resume services and the course list's logic run
// as in the application, on the system clock; the TLS peer answers from a thread of its own,
// so its encryption of the reply does not count against the client. The log goes to stderr,
// as a user's console would.
//
//   login-stall      (one login; a process has one, as the application does)

#include "BigLoginReply.h"
#include "app/SessionWiring.h"
#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListState.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "monitoring/AppLifecycleService.h"
#include "navigation/NavigationContextHolder.h"
#include "platform/Lifecycle.h"
#include "protocol/ApiConfig.h"
#include "protocol/DeviceInfoProvider.h"
#include "resume/LastPlayAPI.h"
#include "resume/LastPlayCache.h"
#include "resume/ResumeCacheManager.h"
#include "session/AppManager.h"
#include "session/AuthService.h"
#include "session/NetworkDebugger.h"
#include "session/SecureStorageService.h"
#include "shell/LoginController.h"
#include "support/FakeDesktop.h"
#include "support/FakePlatformInfo.h"
#include "support/LoginFixture.h"
#include "support/MemoryPreferences.h"
#include "support/MemorySecureStore.h"
#include "support/RecordingNavigator.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// The TLS peer on a thread of its own; every login request gets the big reply.
class PeerThread
{
public:
    PeerThread()
        : m_thread(QThread::create([this] { run(); }))
    {
        m_thread->start();
        while (m_port.load() == 0)
            QThread::msleep(1);
    }
    ~PeerThread()
    {
        m_thread->quit();
        m_thread->wait();
    }
    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port.load()); }

private:
    void run()
    {
        TestReply big;
        big.body = bench::loginReplyText();
        const TestReply plain = TestReply::json({{"AppMessage", "Done!"}});
        TestServer server;
        server.setHandler(
            [&](const TestRequest &request) { return request.path.contains(kLoginPath.toUtf8()) ? big : plain; });
        m_port.store(server.port());
        QEventLoop loop; // QThread::quit ends it
        loop.exec();
    }

    std::atomic<quint16> m_port{0};
    std::unique_ptr<QThread> m_thread;
};

// Every gap between the ticks of a 1 ms timer on this thread.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_gaps.push_back(m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_gaps.clear();
        m_sinceTick.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    std::vector<double> gaps() const { return m_gaps; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    std::vector<double> m_gaps;
};

struct Client
{
    explicit Client(const QString &origin)
        : settings(loginSettings(origin))
        , http(clock, TestServer::caCertificates())
    {
        connectSession(appManager, {.resumeCache = &resumeCache, .lastPlayCache = &lastPlayCache});
        const ScreenId screen = navigator.push(Screen::Login);
        login = std::make_unique<LoginController>(ScreenContext{&navigator, screen},
                                                  LoginDependencies{clock, auth, lifecycleService, appManager,
                                                                    resumeCache, opener, clipboard, holder,
                                                                    settings.passwordRecoveryUrl});
    }

    SystemClock clock;
    BuildSettings settings;
    HttpClient http;
    FakePlatformInfo platform;
    ApiConfig apiConfig{settings};
    DeviceInfoProvider deviceInfo{platform};
    MemorySecureStore store;
    SecureStorageService storage{store, clock};
    NetworkDebugger debugger{http, settings, apiConfig, clock};
    AuthService auth{http, apiConfig, deviceInfo, storage, debugger, clock};
    AppManager appManager{auth};
    MemoryPreferences preferences;
    LastPlayAPI lastPlayApi{http, apiConfig, deviceInfo};
    LastPlayCache lastPlayCache{lastPlayApi, storage, appManager, clock};
    ResumeCacheManager resumeCache{lastPlayApi, appManager, preferences, clock};
    AppLifecycle lifecycle;
    AppLifecycleService lifecycleService{lifecycle, clock};
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    NavigationContextHolder holder;
    RecordingNavigator navigator;
    std::unique_ptr<LoginController> login;
    CourseListState courseList;
    std::unique_ptr<CourseListLogic> courseListLogic;
};

struct Outcome
{
    double totalMs = 0;
    std::vector<double> gaps;
    bool ok = false;
};

// One login, from the button to the course list's lists.
Outcome logIn(const QString &origin)
{
    Client client(origin);
    StallProbe probe;
    Outcome outcome;
    QElapsedTimer total;
    bool done = false;

    // The course list comes up when the login screen has finished, as the navigator shows it.
    QObject::connect(client.login.get(), &LoginController::isLoadingChanged, [&] {
        if (client.login->isLoading() || client.courseListLogic)
            return;
        client.courseListLogic = std::make_unique<CourseListLogic>(
            client.courseList, nullptr, CourseListDependencies{client.appManager, client.lastPlayCache, client.clock});
        [](Client &c, bool &finished) -> QCoro::Task<> {
            co_await c.courseListLogic->loadCourseData();
            finished = true;
        }(client, done);
    });

    client.login->setUsername(QStringLiteral("somchai.j"));
    client.login->setPassword(kPassword);
    total.start();
    probe.start();
    client.login->login();
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    probe.stop();
    outcome.totalMs = total.nsecsElapsed() / 1e6;
    outcome.gaps = probe.gaps();
    outcome.ok = done && client.courseList.activeCourses().size() == bench::kCourses;
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PeerThread peer;
    const Outcome o = logIn(peer.origin());
    std::vector<double> sorted = o.gaps;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const auto over = std::count_if(sorted.begin(), sorted.end(), [](double g) { return g > 16.0; });
    std::fprintf(stdout, "%s in %.0f ms; longest UI-thread stall %.1f ms (next %.1f, %.1f); %ld stalls over 16 ms\n",
                 o.ok ? "course list filled" : "FAILED", o.totalMs, sorted.empty() ? 0.0 : sorted[0],
                 sorted.size() > 1 ? sorted[1] : 0.0, sorted.size() > 2 ? sorted[2] : 0.0, long(over));
    return o.ok ? 0 : 1;
}
