#include "core/ClientError.h"
#include "core/Clock.h"
#include "platform/SecureStore.h"
#include "session/AuthService.h"
#include "session/NetworkDebugger.h"
#include "session/SecureStorageService.h"
#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/MemorySecureStore.h"
#include "support/ProtocolFixture.h"
#include "support/SecretScan.h"

#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <qt6keychain/keychain.h>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// Never the production service: a developer's own session must survive the tests.
const QString kTestService = QStringLiteral("varnelo-online-test");

const char *const kNeedsKeyring =
    "needs a session bus with an unlocked keyring: run through scripts/test, or inside "
    "dbus-run-session after 'printf pw | gnome-keyring-daemon --unlock --components=secrets'";

bool sessionBusPresent() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

// The text a failing coroutine throws, or empty text when it succeeds.
QCoro::Task<QString> failureOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return failureText(e);
    }
    co_return QString();
}

QString thrownText(QCoro::Task<> task)
{
    QString text;
    await([](QCoro::Task<> t, QString *out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            *out = failureText(e);
        }
    }(std::move(task), &text));
    return text;
}
} // namespace

class TestSecureStorage : public QObject
{
    Q_OBJECT
    // A home of the test's own: a secret that reaches any file (settings, caches, a plain-text
    // fallback of the keychain) is found there.
    QTemporaryDir m_home;

    QStringList homeFilesHolding(const QStringList &secrets) const
    {
        return filesHoldingSecrets(m_home.path(), secrets);
    }

    // Runs one test function of this program again in a child process whose session bus has
    // no secret service (nor any service to start on demand), and passes when it passes there.
    static void runOnABusWithoutSecretService(const QString &testFunction)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<policy context=\"default\"><allow send_destination=\"*\"/><allow own=\"*\"/>"
                           "</policy></busconfig>\n")
                .arg(dir.path())
                .toUtf8());
        config.close();
        QProcess bus;
        bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
        QVERIFY2(bus.waitForReadyRead(10000), bus.readAllStandardError().constData());
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        const auto stopBus = qScopeGuard([&bus] {
            bus.terminate();
            bus.waitForFinished(3000);
        });

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("VARNELO_TEST_BARE_BUS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {testFunction});
        const bool finished = child.waitForFinished(60000);
        const QByteArray output = child.readAll();
        QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestSecureStorage::" + testFunction.section(':', 0, 0).toUtf8()),
                 output.constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        qputenv("XDG_CACHE_HOME", (m_home.path() + "/cache").toUtf8());
    }

    // ---- the real keychain (Secret Service inside the test's private session bus) ----

    void keychainKeepsTheSessionAcrossStoreInstances()
    {
        if (!sessionBusPresent())
            QSKIP(kNeedsKeyring);
        VirtualClock clock;
        KeychainSecureStore store(clock, SecureStorageService::storeKeys(), kTestService);
        await(store.removeAll());
        SecureStorageService service(store, clock);

        const SessionData empty = await(service.getSessionData());
        QVERIFY(!empty.studentId);
        QVERIFY(!empty.loginToken);
        QCOMPARE(thrownText(service.clearSession()), QString()); // removing absent entries is no failure

        await(service.saveSession("std-1001", "|first-token|"));
        const QString firstTime = SecureStorageService::loginTimeText(clock.now());
        QCOMPARE(await(store.read("last_login_time")), std::optional<QString>(firstTime));

        clock.advance(90 * 1000);
        await(service.saveSession("std-2002", "|second-token|"));
        const QString secondTime = SecureStorageService::loginTimeText(clock.now());
        QVERIFY(secondTime != firstTime);

        // A new store (the next start of the application) reads what the last login wrote.
        KeychainSecureStore restarted(clock, SecureStorageService::storeKeys(), kTestService);
        SecureStorageService afterRestart(restarted, clock);
        const SessionData session = await(afterRestart.getSessionData());
        QCOMPARE(session.studentId, std::optional<QString>("std-2002"));
        QCOMPARE(session.loginToken, std::optional<QString>("|second-token|"));
        QCOMPARE(await(restarted.read("last_login_time")), std::optional<QString>(secondTime));

        await(afterRestart.clearSession());
        for (const QString &key : SecureStorageService::storeKeys())
            QCOMPARE(await(store.read(key)), std::nullopt);
    }

    void keychainClearAllReachesEntriesOfEarlierRuns()
    {
        if (!sessionBusPresent())
            QSKIP(kNeedsKeyring);
        VirtualClock clock;
        KeychainSecureStore earlier(clock, SecureStorageService::storeKeys(), kTestService);
        SecureStorageService earlierService(earlier, clock);
        await(earlierService.saveSession("std-3003", "|token|"));
        await(earlier.write("extra_entry", "x"));

        // The keychain cannot list entries: a fresh store still finds every key the app uses.
        KeychainSecureStore fresh(clock, SecureStorageService::storeKeys(), kTestService);
        SecureStorageService freshService(fresh, clock);
        await(freshService.clearAllData());
        for (const QString &key : SecureStorageService::storeKeys())
            QCOMPARE(await(earlier.read(key)), std::nullopt);

        // A key written through a store is removed by that store's removeAll() too.
        QCOMPARE(await(earlier.read("extra_entry")), std::optional<QString>("x"));
        await(earlier.removeAll());
        QCOMPARE(await(earlier.read("extra_entry")), std::nullopt);
    }

    // ---- a keychain that never answers (locked, waiting for a prompt) ----

    void keychainJobsTimeOutOnTheClock()
    {
        VirtualClock clock;
        QObject heldJobs; // jobs are never started, so they never finish
        KeychainSecureStore store(clock, SecureStorageService::storeKeys(), kTestService,
                                  [&heldJobs](QKeychain::Job *job) { job->setParent(&heldJobs); });
        SecureStorageService service(store, clock);
        LogCapture log;

        auto read = start(service.getStudentId());
        clock.advance(KeychainSecureStore::kTimeoutMs - 1);
        QVERIFY(!read.done());
        clock.advance(1);
        QVERIFY(read.done());
        QCOMPARE(read.value(), std::nullopt);
        QVERIFY(log.hasPrefix("[DEBUG] ⚠️ Secure store did not answer within 5000 ms reading student_id"));

        // The removal before each write times out and is ignored; the write's time-out is the failure.
        QString saveFailure;
        auto save = start([](SecureStorageService &s, QString *out) -> QCoro::Task<bool> {
            try {
                co_await s.saveSession("std-1", "|token|");
            } catch (const std::exception &e) {
                *out = failureText(e);
            }
            co_return true;
        }(service, &saveFailure));
        clock.advance(2 * KeychainSecureStore::kTimeoutMs - 1);
        QVERIFY(!save.done());
        clock.advance(1);
        QVERIFY(save.done());
        QCOMPARE(saveFailure,
                 QStringLiteral("Exception: Failed to save session: secure store did not answer within 5000 ms"));
    }

    // A write the caller was told had failed must not stay in the keychain when it lands late
    // (a keyring that was locked and is unlocked after the time-out).
    void keychainWriteLandingAfterItsTimeOutIsRemoved()
    {
        if (!sessionBusPresent())
            QSKIP(kNeedsKeyring);
        VirtualClock clock;
        KeychainSecureStore plain(clock, SecureStorageService::storeKeys(), kTestService);
        await(plain.removeAll());

        bool holding = true;
        QList<QPointer<QKeychain::Job>> held, started;
        KeychainSecureStore slow(clock, SecureStorageService::storeKeys(), kTestService, [&](QKeychain::Job *job) {
            if (holding) {
                held.append(job);
                return;
            }
            started.append(job);
            job->start();
        });
        SecureStorageService service(slow, clock);
        LogCapture log;
        auto save = start(failureOf(service.saveSession("std-4004", "|late-token|")));
        // The removal before the write, then the write itself, never answer in time.
        for (int job = 1; job <= 2; ++job) {
            QVERIFY(waitUntil([&] { return held.size() == job; }));
            clock.advance(KeychainSecureStore::kTimeoutMs);
        }
        QVERIFY(waitUntil([&] { return save.done(); }));
        QCOMPARE(save.value(),
                 QStringLiteral("Exception: Failed to save session: secure store did not answer within 5000 ms"));

        // Now the keychain answers: both held jobs land, and the late value is taken out again.
        holding = false;
        for (const auto &job : held)
            job->start();
        QVERIFY(
            waitUntil([&] { return std::all_of(held.begin(), held.end(), [](const auto &j) { return j.isNull(); }); }));
        // A removal, if any, was started as the write finished; wait for it too.
        QVERIFY(waitUntil(
            [&] { return std::all_of(started.begin(), started.end(), [](const auto &j) { return j.isNull(); }); }));
        for (const QString &key : SecureStorageService::storeKeys())
            QCOMPARE(await(plain.read(key)), std::nullopt);
        QVERIFY(log.has("[DEBUG] ⚠️ Secure store wrote student_id after its time-out; removing it"));
        QCOMPARE(homeFilesHolding({"|late-token|"}), QStringList());
    }

    // ---- login with a keychain that fails ----
    // A session bus with no secret service at all is real: a bus of the test's own, with a
    // child process of this test on it (a process keeps its first bus). Refusals are made at
    // the job seam: the tests' keyring is unlocked, and a locked one waits for a prompt that
    // nobody answers, which is the held job.

    void loginReportsTheFailedSave_data()
    {
        QTest::addColumn<QString>("fault"); // "bare bus", "refuses" or "holds"
        QTest::addColumn<int>("keychainError");
        QTest::addColumn<QString>("storeText");
        QTest::newRow("no secret service on the bus")
            << "bare bus" << 0 << "secure store did not answer within 5000 ms";
        QTest::newRow("no keychain backend")
            << "refuses" << int(QKeychain::NoBackendAvailable) << "No keychain service available";
        QTest::newRow("locked keyring refuses")
            << "refuses" << int(QKeychain::AccessDenied) << "Cannot create an item in a locked collection";
        QTest::newRow("locked keyring waits for a prompt")
            << "holds" << 0 << "secure store did not answer within 5000 ms";
    }
    void loginReportsTheFailedSave()
    {
        QFETCH(QString, fault);
        QFETCH(int, keychainError);
        QFETCH(QString, storeText);
        const bool onBareBus = qEnvironmentVariableIsSet("VARNELO_TEST_BARE_BUS");
        if (fault == "bare bus" && !onBareBus) {
            runOnABusWithoutSecretService(QStringLiteral("loginReportsTheFailedSave:") + QTest::currentDataTag());
            return;
        }

        const QString password = QStringLiteral("pa ss&=word");
        const QString token = QStringLiteral("|Tk93jdQ0zLm|");
        ProtocolFixture f;
        f.server.replyWith(
            TestReply::json({{"AppMessage", "Login Success"},
                             {"Data", {{"student_id", "std-5005"}, {"login_token", json::str(token)}}}}));
        QObject heldJobs;
        KeychainSecureStore::JobStarter starter; // the real one on the bare bus
        if (fault == "holds")
            starter = [&heldJobs](QKeychain::Job *job) { job->setParent(&heldJobs); };
        else if (fault == "refuses")
            starter = [&](QKeychain::Job *job) {
                job->emitFinishedWithError(QKeychain::Error(keychainError), storeText);
            };
        KeychainSecureStore store(f.clock, SecureStorageService::storeKeys(), kTestService, starter);
        SecureStorageService storage(store, f.clock);
        NetworkDebugger debugger(f.http, f.settings, f.apiConfig, f.clock);
        AuthService auth(f.http, f.apiConfig, f.deviceInfo, storage, debugger, f.clock);

        auto login = start(auth.loginWithSingleSession("alice", password));
        // Once the reply is in, every keychain job that has not answered runs into its time-out.
        QVERIFY(waitUntil([&] {
            if (f.log.hasPrefix(QStringLiteral("[DEBUG] Data fields: ")))
                f.clock.advance(KeychainSecureStore::kTimeoutMs);
            return login.done();
        }));
        const std::optional<LoginResult> &result = login.value();
        QVERIFY(result);
        const QString error = QStringLiteral("Login failed: Exception: Failed to save session: ") + storeText;
        QCOMPARE(QString::fromStdString(result->reply.dump()),
                 QString::fromStdString(Json{{"error", json::str(error)}}.dump()));
        QVERIFY(!result->session);
        QVERIFY(
            f.log.has("[DEBUG] loginWithSingleSession error: " + error.mid(QStringLiteral("Login failed: ").size())));

        const QStringList secrets{password, token, token.mid(1, token.size() - 2), f.settings.loginPathToken};
        QCOMPARE(f.log.lineWithSecret(secrets), QString());
        QCOMPARE(secretsIn(f.log.lines().join('\n').toUtf8(), secrets), QStringList());
        QCOMPARE(homeFilesHolding(secrets), QStringList());
        if (sessionBusPresent() && !onBareBus) {
            KeychainSecureStore plain(f.clock, SecureStorageService::storeKeys(), kTestService);
            for (const QString &key : SecureStorageService::storeKeys())
                QCOMPARE(await(plain.read(key)), std::nullopt);
        }
    }

    // ---- the service's own rules, on the in-memory store ----

    void failuresCarryTheirTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("failWrites");
        QTest::addColumn<bool>("failRemoves");
        QTest::addColumn<QString>("expected");
        QTest::newRow("save, write fails")
            << "save" << true << false << "Exception: Failed to save session: keyring is locked";
        QTest::newRow("clear session") << "clearSession" << false << true
                                       << "Exception: Failed to clear session: keyring is locked";
        QTest::newRow("clear all") << "clearAll" << false << true
                                   << "Exception: Failed to clear all data: keyring is locked";
    }
    void failuresCarryTheirTexts()
    {
        QFETCH(QString, operation);
        QFETCH(bool, failWrites);
        QFETCH(bool, failRemoves);
        QFETCH(QString, expected);
        VirtualClock clock;
        MemorySecureStore store;
        SecureStorageService service(store, clock);
        store.setFailure((failWrites ? int(MemorySecureStore::Writes) : 0)
                             | (failRemoves ? int(MemorySecureStore::Removes) : 0),
                         "keyring is locked");
        QCoro::Task<> task = operation == "save"           ? service.saveSession("std-1", "|t|")
                             : operation == "clearSession" ? service.clearSession()
                                                           : service.clearAllData();
        QCOMPARE(thrownText(std::move(task)), expected);
    }

    void savingIgnoresAFailedRemoval()
    {
        VirtualClock clock;
        MemorySecureStore store;
        SecureStorageService service(store, clock);
        store.setFailure(MemorySecureStore::Removes, "keyring is locked");
        QCOMPARE(thrownText(service.saveSession("std-1", "|t|")), QString());
        QCOMPARE(store.value("login_token"), std::optional<QString>("|t|"));
    }

    void failedReadsAreNothing()
    {
        VirtualClock clock;
        MemorySecureStore store;
        SecureStorageService service(store, clock);
        store.setValue("student_id", "std-1");
        store.setValue("login_token", "|t|");
        store.setFailure(MemorySecureStore::Reads);
        LogCapture log;
        const SessionData session = await(service.getSessionData());
        QVERIFY(!session.studentId);
        QVERIFY(!session.loginToken);
        QCOMPARE(store.operations(), QStringList({"read student_id", "read login_token"}));
        QVERIFY(log.hasPrefix("[DEBUG] ❌ Secure store read of student_id failed"));
    }

    void saveRunsInOrderAndStopsAtAFailedWrite()
    {
        VirtualClock clock;
        MemorySecureStore store;
        SecureStorageService service(store, clock);
        await(service.saveSession("std-1", "|t|"));
        QCOMPARE(store.operations(),
                 QStringList({"remove student_id", "write student_id", "remove login_token", "write login_token",
                              "remove last_login_time", "write last_login_time"}));
        QCOMPARE(store.value("last_login_time"), std::optional<QString>("2026-01-15T10:00:00.000"));

        store.clearOperations();
        store.setFailure(MemorySecureStore::Writes, "refused", "login_token");
        QCOMPARE(thrownText(service.saveSession("std-2", "|u|")),
                 QStringLiteral("Exception: Failed to save session: refused"));
        QCOMPARE(store.operations(),
                 QStringList({"remove student_id", "write student_id", "remove login_token", "write login_token"}));
        // What was written before the failure stays; the failed key is gone, the time untouched.
        QCOMPARE(store.value("student_id"), std::optional<QString>("std-2"));
        QCOMPARE(store.value("login_token"), std::nullopt);
        QCOMPARE(store.value("last_login_time"), std::optional<QString>("2026-01-15T10:00:00.000"));
    }

    void clearSessionStopsAtTheFirstFailure()
    {
        VirtualClock clock;
        MemorySecureStore store;
        SecureStorageService service(store, clock);
        await(service.saveSession("std-1", "|t|"));
        store.clearOperations();
        store.setFailure(MemorySecureStore::Removes, "refused", "login_token");
        QCOMPARE(thrownText(service.clearSession()), QStringLiteral("Exception: Failed to clear session: refused"));
        QCOMPARE(store.operations(), QStringList({"remove student_id", "remove login_token"}));
        QVERIFY(store.value("last_login_time"));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
