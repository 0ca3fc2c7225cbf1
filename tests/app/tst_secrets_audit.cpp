// A whole session against the real demo server, as the application wires it, with the
// platform's own keychain and preferences in a home of the test's own: log in, the course
// list, a lesson, playback with its reports, a document link, log out. Afterwards neither the
// captured log nor any file under that home holds the password, the login token or a path
// token, in clear or in a common encoding.
//
// The video engine is the fake one: the real engine needs the demo streams encoded first
// (minutes on a shared machine) and is exercised by the player's own tests; the reports that
// carry the session come from the player logic above the engine, which is the real one here.

#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListScreenController.h"
#include "lessons/LessonDocuments.h"
#include "lessons/LessonFixture.h"
#include "platform/Preferences.h"
#include "platform/SecureStore.h"
#include "shell/LoginController.h"
#include "support/DemoServerProcess.h"
#include "support/QtMessageCapture.h"
#include "support/SecretScan.h"

#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Never the production entries: a developer's own session must survive the test.
const QString kAuditService = QStringLiteral("varnelo-online-audit");
const QString kPassword = QStringLiteral("demo1234");

// One client of the service: LessonFixture's services and screens, with the stores that reach
// the disk.
struct AuditClient
{
    explicit AuditClient(const BuildSettings &settings)
        : f(ProtocolSetup{.settings = [settings](const QString &) { return settings; },
                          .secureStore = &keychain,
                          .preferences = &preferences})
    {
        // As the application wires them: the resume caches follow the session too.
        connectSession(f.appManager, {.resumeCache = &f.resumeCache, .lastPlayCache = &f.lastPlayCache});
        f.sendReports = true;
    }

    // Waits in real time for the network while virtual time runs ten times as fast, so the
    // screens' short delays pass; false after timeoutMs.
    template<typename Pred> bool runUntil(Pred pred, int timeoutMs = 20000)
    {
        return waitUntil(
            [&] {
                f.clock.advance(100);
                return pred();
            },
            timeoutMs);
    }

    SystemClock storeClock; // the keychain's own time-out runs in real time
    KeychainSecureStore keychain{storeClock, SecureStorageService::storeKeys(), kAuditService};
    SettingsPreferences preferences;
    LessonFixture f;
};

} // namespace

class TestSecretsAudit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a session bus with an unlocked keyring: run through scripts/test");
        QVERIFY(m_serverDir.isValid() && m_home.isValid());
        // Before anything opens the preferences: every file the client writes lands here.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
        qputenv("XDG_CACHE_HOME", (m_home.path() + "/.cache").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/.local/share").toUtf8());
        qputenv("XDG_STATE_HOME", (m_home.path() + "/.local/state").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (m_home.path() + "/runtime").toUtf8());
        const QString error = m_server.startWithMedia(m_serverDir.path(), m_settings);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_server.stop(); }

    void noSecretOutlivesASession_data()
    {
        QTest::addColumn<QString>("user");
        // The service that hands out a video address carrying a user name and a password.
        QTest::addColumn<QString>("addressCredential");
        QTest::newRow("demo") << "demo" << QString();
        QTest::newRow("video addresses with user info") << "demohostile"
                                                        << "s3cret-in-address";
    }
    void noSecretOutlivesASession()
    {
        QFETCH(QString, user);
        QFETCH(QString, addressCredential);
        QtMessageCapture qtMessages;

        LogCapture log; // every line, from the first request to the end of the logout
        QString loginToken;
        QStringList handedOutTokens;
        {
            AuditClient client(*m_settings);
            LessonFixture &f = client.f;
            await(client.keychain.removeAll());

            // Log in through the login screen's logic.
            const ScreenId loginScreen = f.navigator.push(Screen::Login);
            LoginController login(ScreenContext{&f.navigator, loginScreen},
                                  LoginDependencies{f.clock, f.auth, f.lifecycleService, f.appManager, f.resumeCache,
                                                    f.opener, f.clipboard, f.holder, f.settings.passwordRecoveryUrl,
                                                    &f.forceLogout});
            login.setUsername(user);
            login.setPassword(kPassword);
            login.login();
            QVERIFY2(client.runUntil(
                         [&] { return f.appManager.userData().has_value() && !f.navigator.isShown(loginScreen); }),
                     qPrintable(log.lines().join('\n').right(3000)));
            loginToken = f.appManager.userData()->loginToken;
            QVERIFY(loginToken.size() > 2);
            QCOMPARE(await(f.storage.getLoginToken()), std::optional<QString>(loginToken)); // in the keychain

            // The course list, with its last-play requests and the resume cache behind it.
            CourseListLogic::resetProcessFlags();
            const std::optional<ScreenId> listScreen = f.navigator.topScreen();
            QVERIFY(listScreen);
            CourseListScreenController courseList(
                ScreenContext{&f.navigator, *listScreen},
                CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
            QVERIFY(client.runUntil([&] { return log.hasPrefix(QStringLiteral("[LastPlay] ")); }));
            QVERIFY(
                client.runUntil([&] { return log.hasPrefix(QStringLiteral("[DEBUG] ResumeCacheManager: 💾 Saved ")); }));

            // A lesson, the chapter it offers to resume, playback with two reports.
            const QString course = QStringLiteral("PHY-M4-BASIC");
            auto lesson = f.screen(course, QStringLiteral("ฟิสิกส์ ม.4 ปูพื้นฐาน"));
            lesson->start();
            QVERIFY(client.runUntil([&] { return lesson->resumeOffer()->isOpen(); }));
            lesson->resumeOffer()->accept();
            QVERIFY(client.runUntil([&] { return !f.engine.isNull(); })); // once the heartbeat has started
            if (!addressCredential.isEmpty())
                QVERIFY2(f.engine->openedUrl.toString().contains(addressCredential),
                         qPrintable(f.engine->openedUrl.toString()));
            f.engine->startPlaying();
            f.clock.advance(15000);
            QVERIFY(f.reports.size() >= 2);
            QVERIFY2(client.runUntil([&] { return m_server.log().count("PLAYING") >= 2; }),
                     m_server.log().right(2000).constData());

            // A document: the server hands out a link whose path carries a token.
            int lessonRow = 0;
            while (lessonRow < lesson->lessonList().size()
                   && lesson->lessonList()[lessonRow].id != QLatin1String("L0102"))
                ++lessonRow;
            QVERIFY(lessonRow < lesson->lessonList().size());
            lesson->downloadDocument(lessonRow, QString::fromLatin1(LessonDocuments::kPrintLabel));
            QVERIFY(client.runUntil([&] { return !f.opener.opened.isEmpty(); }));
            const QUrl link = f.opener.opened.first().first;
            const QStringList shown = QUrl(Log::maskUrl(link.toString())).path().split('/');
            const QStringList segments = link.path().split('/');
            QCOMPARE(shown.size(), segments.size());
            for (qsizetype i = 0; i < segments.size(); ++i)
                if (segments[i] != shown[i])
                    handedOutTokens << segments[i];
            QVERIFY2(!handedOutTokens.isEmpty(), qPrintable(link.toString()));

            // Leave the lesson, log out from the course list.
            lesson->exit();
            lesson.reset();
            courseList.logout();
            QVERIFY(client.runUntil(
                [&] { return !f.appManager.userData() && f.navigator.rec.topKind() == Screen::Welcome; }));
            QVERIFY(client.runUntil([&] { return m_server.log().contains("LOGOUT"); }));
            QCOMPARE(await(f.storage.getLoginToken()), std::nullopt);
            VirtualClock::drain();
        }

        QStringList secrets{kPassword,
                            loginToken,
                            loginToken.mid(1, loginToken.size() - 2),
                            m_settings->loginPathToken,
                            m_settings->syncPathToken,
                            m_settings->lastPlayPathToken,
                            m_settings->printDocumentPathToken,
                            m_settings->tabletDocumentPathToken};
        secrets += handedOutTokens;
        if (!addressCredential.isEmpty())
            secrets << addressCredential;

        const QByteArray allLines = (log.lines() + qtMessages.messages()).join('\n').toUtf8();
        QVERIFY(log.hasPrefix(QStringLiteral("[PDF] ")) && log.hasPrefix(QStringLiteral("[SimpleHeartbeat] ")));
        const QStringList inLog = secretsIn(allLines, secrets);
        QVERIFY2(inLog.isEmpty(), qPrintable(QStringLiteral("the log holds ") + inLog.join(QStringLiteral(", "))));
        int filesRead = 0;
        const QStringList inFiles = filesHoldingSecrets(m_home.path(), secrets, &filesRead);
        QVERIFY2(inFiles.isEmpty(), qPrintable(inFiles.join(QStringLiteral(", "))));
        QVERIFY2(filesRead > 0, "the preferences never reached the test's home");
    }

private:
    QTemporaryDir m_serverDir; // the demo server's settings and media: not the client's
    QTemporaryDir m_home;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestSecretsAudit)
#include "tst_secrets_audit.moc"
