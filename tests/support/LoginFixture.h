/*
 * Drives a LoginController through the session fixture's services, down to HTTPS requests on the
 * loopback server. The server's handler sorts requests by path: one that contains kLoginPath gets
 * loginReply, anything else a fixed JSON answer. A test sets loginReply before it starts a login,
 * then reads the navigator, the fakes and loginRequests() for the outcome.
 */
#pragma once
// The login screen's logic with the real session and resume services against the local TLS
// test server, in virtual time, with a recording navigator and fake browser and clipboard.

#include "monitoring/AppLifecycleService.h"
#include "navigation/NavigationContextHolder.h"
#include "platform/Lifecycle.h"
#include "shell/LoginController.h"
#include "support/FakeDesktop.h"
#include "support/RecordingNavigator.h"
#include "support/SessionFixture.h"

#include <memory>

namespace varnelo::test {

inline const QString kLoginPath = QStringLiteral("LoginPathLoginPathLoginPathLoginPathLoginPathLoginPathLoginPathLogi");
inline const QString kRecoveryUrl = QStringLiteral("https://learn.example.test/account/recover");
// The space, & and = become +, %26 and %3D in a form body, so the clear and encoded spellings
// differ and a scan for leaks has to look for both.
inline const QString kPassword = QStringLiteral("s3cret pass&=");
inline const QString kToken = QStringLiteral("|Zq81kLm02PxT|");

// Only baseUrl varies; the other settings are constants.
inline BuildSettings loginSettings(const QString &baseUrl)
{
    // In these brace lists, name and value pairs become objects, so real lists are spelled out
    // with Json::array.
    const Json s = {{"baseUrl", json::str(baseUrl)},
                    {"loginPathToken", json::str(kLoginPath)},
                    {"syncPathToken", "SyncPathSyncPathSyncPathSyncPathSyncPathSyncPathSyncPathSyncPathSy"},
                    {"lastPlayPathToken", "LastPlayLastPlayLastPlayLastPlayLastPlayLastPlayLastPlayLastPlayLa"},
                    {"documentFileOrigin", "https://127.0.0.1:1"},
                    {"printDocumentPathToken", "P"},
                    {"tabletDocumentPathToken", "T"},
                    {"passwordRecoveryUrl", json::str(kRecoveryUrl)},
                    {"privacyPolicyUrl", "https://learn.example.test/privacy"},
                    {"termsUrl", "https://learn.example.test/terms"},
                    {"diagnostics",
                     {{"publicSites", Json::array()},
                      {"dnsResolvers", Json::array({{{"name", "Loopback"}, {"address", "127.0.0.1"}}})},
                      {"authProbeAppVersion", "windows|1.7"}}},
                    {"contact",
                     {{"ownerName", "Test Owner"},
                      {"developerName", "Test Developer"},
                      {"telephone", "02-123-4567"},
                      {"email", "help@example.test"},
                      {"website", "https://learn.example.test"}}}};
    QString error;
    auto settings = BuildSettings::fromJson(json::dumpUtf8(s), QString(), &error);
    // qFatal ends the test program, so the dereference below has a value to return.
    if (!settings)
        qFatal("test settings rejected: %s", qPrintable(error));
    return *settings;
}

// A login reply the service accepts, for the student std-7001 with one course.
inline Json successReply()
{
    // The course id C-1 stands in relation_to_course, as the key of the course map and as
    // course_id. A test that changes one should change the others with it.
    return {
        {"AppMessage", "Login Success"},
        {"ToastType", "success"},
        {"sync_seconds_for_standby", 180},
        {"Data",
         {{"student_id", "std-7001"},
          {"login_token", json::str(kToken)},
          {"student_firstname", "Test"},
          {"relation_to_course", Json::array({"C-1"})},
          {"list_course_lesson_chapter",
           {{"C-1",
             {{"course_id", "C-1"},
              {"course_name", "Physics"},
              {"list_lesson_chapter", {{"L-1", {{"lesson_name", "One"}}}, {"L-2", {{"lesson_name", "Two"}}}}}}}}}}}};
}

struct LoginFixture : SessionFixture
{
    // An empty baseUrl aims the services at the fixture's own server; any other value replaces
    // that origin, while the local server still runs.
    explicit LoginFixture(const QString &baseUrl = {})
        : SessionFixture({.settings = [baseUrl](const QString &origin) {
            return loginSettings(baseUrl.isEmpty() ? origin : baseUrl);
        }})
    {
        debugger.setDnsProbePort(closedPort());
        // Everything but the login (the resume cache's requests) gets a plain answer.
        server.setHandler([this](const TestRequest &request) {
            // loginReply is read at each request, so a test can assign a new one between two
            // attempts.
            if (request.path.contains(kLoginPath.toUtf8()))
                return loginReply;
            return TestReply::json({{"AppMessage", "Done!"}});
        });
        // Pushed before the controller is built, because its ScreenContext needs the id. The
        // navigator's calls therefore already hold one push entry when a test begins.
        loginScreen = navigator.push(Screen::Login);
        controller = std::make_unique<LoginController>(ScreenContext{&navigator, loginScreen},
                                                       LoginDependencies{clock, auth, lifecycleService, appManager,
                                                                         resumeCache, opener, clipboard, holder,
                                                                         settings.passwordRecoveryUrl});
    }

    // The mid() call drops the first and last character: of the token's 14 characters it keeps the
    // 12 between the bars, so a copy without the bars is found too.
    QStringList secrets() const { return {kPassword, kToken, kToken.mid(1, kToken.size() - 2), kLoginPath}; }
    int loginRequests() const
    {
        // The server records a request before it answers, so held and reset logins count as well.
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [](const TestRequest &r) { return r.path.contains(kLoginPath.toUtf8()); }));
    }

    TestReply loginReply = TestReply::json(successReply());
    AppLifecycle lifecycle;
    AppLifecycleService lifecycleService{lifecycle, clock};
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    NavigationContextHolder holder;
    RecordingNavigator navigator;
    // RecordingNavigator hands out ids from 1, so 0 matches no screen.
    ScreenId loginScreen = 0;
    // Declared last and so destroyed first, while the navigator, fakes and services it was given
    // still exist.
    std::unique_ptr<LoginController> controller;
};

} // namespace varnelo::test
