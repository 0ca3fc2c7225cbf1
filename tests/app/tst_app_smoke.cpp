// The real application against the demo server on a real X display: a student logs in with
// the keyboard, reaches the course list, opens a course and takes the offer to resume. Runs
// under scripts/test (Xvfb, a session bus and an unlocked keyring); starts its own Xvfb when no
// display is set.

#include "core/BuildSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {

const QString kCourseListShown = QStringLiteral("[CourseListScreen] 🚀 Starting Bootstrap initialization...");

// A child process that is stopped when the test ends, whatever happens.
struct Child
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Child()
    {
        // Whatever read its output may be gone by now (a log declared after it): nothing more
        // is read while it ends.
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
};

bool listening(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

bool xdotool(const QString &display, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestAppSmoke : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void studentLogsInWithTheKeyboard()
    {
#ifndef VARNELO_DEMO_SERVER_PATH
        QSKIP("the demo server is not part of this build");
#else
        const QString serverPath = QStringLiteral(VARNELO_DEMO_SERVER_PATH);
        if (!QFileInfo::exists(serverPath))
            QSKIP("the demo server is not built");
        const QString appPath = QStringLiteral(VARNELO_APP_PATH);
        QVERIFY2(QFileInfo::exists(appPath), qPrintable(appPath));

        // The demo CA, where the compiled settings look for it, and the streams the chapters
        // point at (made once; kept by later runs).
        const QString media = QStringLiteral(VARNELO_BINARY_DIR "/demo");
        QProcess make;
        make.start(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo-media"), {media});
        QVERIFY(make.waitForFinished(300000) && make.exitCode() == 0);

        // A display of our own when none is given.
        Child xvfb;
        QString display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty()) {
            xvfb.process->start(QStringLiteral("Xvfb"),
                                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp")});
            QVERIFY2(xvfb.process->waitForReadyRead(10000), "Xvfb did not start");
            display = QLatin1Char(':') + QString::fromLatin1(xvfb.process->readLine()).trimmed();
        }

        const quint16 port = quint16(QUrl(varnelo::BuildSettings::compiledIn().baseUrl).port(443));
        QVERIFY2(!listening(port), "another server already holds the demo port");
        QTemporaryDir serverState;
        Child server;
        server.process->setProcessChannelMode(QProcess::MergedChannels);
        server.process->start(
            serverPath, {QStringLiteral("--settings"), QStringLiteral(VARNELO_SOURCE_DIR "/config/demo-settings.json"),
                         QStringLiteral("--cert"), media + QStringLiteral("/server.pem"), QStringLiteral("--key"),
                         media + QStringLiteral("/server.key"), QStringLiteral("--media"), media,
                         // A state of this run's own: the media's default file keeps what
                         // earlier runs of the demo did (last plays, spent quota).
                         QStringLiteral("--state"), serverState.filePath(QStringLiteral("demo-state.sqlite"))});
        QString serverLog;
        connect(server.process.get(), &QProcess::readyRead, this,
                [&] { serverLog += QString::fromUtf8(server.process->readAll()); });
        QVERIFY2(
            QTest::qWaitFor([&] { return listening(port) || server.process->state() == QProcess::NotRunning; }, 15000)
                && server.process->state() == QProcess::Running,
            qPrintable(serverLog));

        // The log outlives the app: it keeps writing while it is stopped at the end.
        QString log;
        Child app;
        QTemporaryDir config; // the preferences store of this run
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        app.process->setProcessEnvironment(env);
        app.process->setProcessChannelMode(QProcess::MergedChannels);
        connect(app.process.get(), &QProcess::readyRead, this,
                [&] { log += QString::fromUtf8(app.process->readAll()); });
        app.process->start(appPath);
        QVERIFY(app.process->waitForStarted(10000));

        QString window;
        QVERIFY2(xdotool(display,
                         {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                          QStringLiteral("varnelo online v2.1")},
                         &window),
                 qPrintable(log));
        window = window.section(QLatin1Char('\n'), 0, 0);
        QString title, geometry;
        QVERIFY(xdotool(display, {QStringLiteral("getwindowname"), window}, &title));
        QCOMPARE(title, QStringLiteral("varnelo online v2.1"));
        QVERIFY(xdotool(display, {QStringLiteral("getwindowgeometry"), window}, &geometry));
        QVERIFY2(geometry.contains(QStringLiteral("1280x800")), qPrintable(geometry));
        // The welcome screen gives way to the login screen after 3.5 s.
        QTest::qWait(6000);
        QVERIFY2(app.process->state() == QProcess::Running, qPrintable(log));
        xdotool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // The user name field has the focus; Tab, Tab, Tab: password, eye, button.
        QVERIFY(xdotool(display, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                  QStringLiteral("demo")}));
        QVERIFY(xdotool(display, {QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY(xdotool(display, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                  QStringLiteral("demo1234")}));
        QVERIFY(xdotool(display, {QStringLiteral("key"), QStringLiteral("Return")})); // a field's Enter does nothing
        QVERIFY(xdotool(
            display, {QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")}));

        QVERIFY2(QTest::qWaitFor([&] { return log.contains(kCourseListShown); }, 60000), qPrintable(log.right(3000)));
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return log.contains(QStringLiteral("[DEBUG] ✅ All user data loaded and initialized")); }, 15000),
            qPrintable(log.right(3000)));
        QCOMPARE(log.count(QStringLiteral("[DEBUG] _login pressed: username=demo")), 1);
        QVERIFY(log.contains(QStringLiteral("✅ Session saved: Student ID = std-")));
        QVERIFY2(!log.contains(QStringLiteral("demo1234")), "the password reached the log");
        // The session lives in the credential store only: no file of the app holds it.
        for (QDirIterator it(config.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY2(!content.contains("login_token") && !content.contains("demo1234"), qPrintable(file.fileName()));
        }

        // The second recent course's "ดูต่อ" (the window's size fixes where it is) opens its
        // lesson screen; the demo account stopped 12 s into a chapter, so the offer to
        // resume comes and "เล่นต่อ", which has the focus, takes it.
        QVERIFY2(QTest::qWaitFor([&] { return log.contains(QStringLiteral("\"resumeChapterId\":\"C0105\"")); }, 15000),
                 qPrintable(log.right(3000)));
        QTest::qWait(1500); // the recent courses' row settles
        QVERIFY(
            xdotool(display, {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("533"),
                              QStringLiteral("637"), QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return log.contains(
                             QStringLiteral("[LessonScreen] ✅ Loaded fresh data from server: 2 lessons"));
                     },
                     15000),
                 qPrintable(log.right(3000)));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return log.contains(
                             QStringLiteral("[ResumeDialog] 🎬 Found significant resume data: 0:12 at "));
                     },
                     15000),
                 qPrintable(log.right(3000)));
        QTest::qWait(1500); // the offer opens 500 ms later and takes the focus
        QVERIFY(xdotool(display, {QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return log.contains(
                             QStringLiteral("[ResumeDialog] ✅ User accepted resume - jumping to position: "));
                     },
                     10000),
                 qPrintable(log.right(3000)));

        // The chapter plays from where the student stopped: the player's PLAYING reports reach
        // the server at the resume position and 15 s later (the heartbeat's own beats carry 0).
        QVERIFY2(QTest::qWaitFor([&] { return log.contains(QStringLiteral("🎬 Video watching: true")); }, 30000),
                 qPrintable(log.right(3000)));
        const QRegularExpression report(QStringLiteral("course=PHY-M4-BASIC .*→ Done! at (\\d+\\.\\d) s"));
        const auto reportedPositions = [&] {
            QList<double> positions;
            for (auto it = report.globalMatch(serverLog); it.hasNext();) {
                const double at = it.next().captured(1).toDouble();
                if (at > 0)
                    positions << at;
            }
            return positions;
        };
        QVERIFY2(QTest::qWaitFor([&] { return reportedPositions().size() >= 2; }, 40000),
                 qPrintable(serverLog.right(3000)));
        const QList<double> positions = reportedPositions();
        QVERIFY2(positions[0] >= 12 && positions[0] < 15, qPrintable(QString::number(positions[0])));
        QVERIFY2(qAbs(positions[1] - positions[0] - 15) <= 2, qPrintable(QString::number(positions[1])));
#endif
    }
};

QTEST_GUILESS_MAIN(TestAppSmoke)
#include "tst_app_smoke.moc"
