#pragma once
// The demo server as a child process on two free loopback ports, for the tests that talk to
// the real stand-in service.

#include "core/BuildSettings.h"
#include "core/Json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <optional>

namespace varnelo::test {

// The demo server's program when this build made it; empty otherwise.
inline QString demoServerPath()
{
#ifdef VARNELO_DEMO_SERVER_PATH
    const QString path = QStringLiteral(VARNELO_DEMO_SERVER_PATH);
    return QFileInfo::exists(path) ? path : QString();
#else
    return {};
#endif
}

// Skips the calling test function when there is no demo server to start.
#define VARNELO_REQUIRE_DEMO_SERVER()                                                                                  \
    do {                                                                                                               \
        if (::varnelo::test::demoServerPath().isEmpty())                                                               \
            QSKIP("the demo server is not part of this build");                                                        \
    } while (false)

class DemoServerProcess
{
public:
    DemoServerProcess()
    {
        // Read the log as it comes: a full pipe would stall the server.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_log += m_process.readAllStandardError(); });
    }
    ~DemoServerProcess() { stop(); }
    DemoServerProcess(const DemoServerProcess &) = delete;
    DemoServerProcess &operator=(const DemoServerProcess &) = delete;

    // Writes workDir/settings.json (the demo settings with free ports and the media's CA)
    // and starts the server on it, with the media's certificate of that name and any further
    // arguments. Returns an error text; empty when the server listens.
    QString start(const QString &serverPath, const QString &mediaDir, const QString &workDir,
                  const QStringList &extraArguments = {}, const QString &certificate = QStringLiteral("server"))
    {
        // Hold both ports while choosing, so they differ.
        QTcpServer a, b;
        if (!a.listen(QHostAddress::LocalHost, 0) || !b.listen(QHostAddress::LocalHost, 0))
            return QStringLiteral("no free loopback port");
        m_apiPort = a.serverPort();
        m_filePort = b.serverPort();
        a.close();
        b.close();

        QFile in(QStringLiteral(VARNELO_SOURCE_DIR "/config/demo-settings.json"));
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("demo settings missing");
        auto settings = json::parseObject(in.readAll());
        if (!settings)
            return QStringLiteral("demo settings unreadable");
        (*settings)["baseUrl"] = json::str(apiOrigin());
        (*settings)["documentFileOrigin"] = json::str(fileOrigin());
        (*settings)["caCertificateFile"] = json::str(mediaDir + QStringLiteral("/ca.pem"));
        m_settings = *settings;
        m_settingsPath = QDir(workDir).filePath(QStringLiteral("settings.json"));
        QFile out(m_settingsPath);
        if (!out.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + m_settingsPath;
        out.write(json::dumpUtf8(m_settings));
        out.close();

        const QString certificatePath = mediaDir + QLatin1Char('/') + certificate;
        QStringList arguments{QStringLiteral("--settings"), m_settingsPath,
                              QStringLiteral("--cert"),     certificatePath + QStringLiteral(".pem"),
                              QStringLiteral("--key"),      certificatePath + QStringLiteral(".key"),
                              QStringLiteral("--media"),    mediaDir};
        // Every start begins with the demo accounts as they are made, whatever ran before in
        // this directory or on this media; only restart() goes on from the same state.
        static int starts = 0;
        if (!extraArguments.contains(QStringLiteral("--state")))
            arguments
                << QStringLiteral("--state")
                << QDir(workDir).filePath(
                       QStringLiteral("demo-state-%1-%2.sqlite").arg(QCoreApplication::applicationPid()).arg(++starts));
        m_serverPath = serverPath;
        m_arguments = arguments + extraArguments;
        return launch();
    }

    // Stops the server, at once and without its own shutdown when crash is set (as a power
    // cut or kill -9 would), and starts it again on the same ports, settings and state file.
    // Returns an error text; empty when the server listens again.
    QString restart(bool crash)
    {
        if (m_process.state() != QProcess::NotRunning) {
            if (crash)
                m_process.kill();
            else
                m_process.terminate();
            if (!m_process.waitForFinished(5000))
                return QStringLiteral("demo server did not stop");
        }
        m_log += m_process.readAllStandardError();
        return launch();
    }

    // Makes the demo media (certificates and documents, and the HLS streams when asked) in
    // mediaDir; what is there already is kept. Returns an error text; empty when it is made.
    static QString makeMedia(const QString &mediaDir, bool withVideo = false)
    {
        QStringList arguments{QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo-media")};
        if (!withVideo)
            arguments << QStringLiteral("--no-video");
        arguments << mediaDir;
        QProcess make;
        make.start(QStringLiteral("bash"), arguments);
        // Encoding the streams takes a while on a busy machine.
        if (!make.waitForFinished(withVideo ? 240000 : 60000))
            return QStringLiteral("making the demo media took too long");
        if (make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
            return QString::fromUtf8(make.readAllStandardError());
        return {};
    }

    // The media in workDir/media, the server started on it, and the client's settings for it in
    // clientSettings. Returns an error text; empty when the server listens.
    QString startWithMedia(const QString &workDir, std::optional<BuildSettings> &clientSettings)
    {
        return startOn(QDir(workDir).filePath(QStringLiteral("media")), false, workDir, clientSettings);
    }

    // The same with the HLS streams, kept in the build tree: they are encoded once, not on
    // every run.
    // extraArguments and certificate as for start().
    QString startWithVideo(const QString &workDir, std::optional<BuildSettings> &clientSettings,
                           const QStringList &extraArguments = {},
                           const QString &certificate = QStringLiteral("server"))
    {
        return startOn(QStringLiteral(VARNELO_BINARY_DIR "/test-media-video"), true, workDir, clientSettings,
                       extraArguments, certificate);
    }

    QString startOn(const QString &media, bool withVideo, const QString &workDir,
                    std::optional<BuildSettings> &clientSettings, const QStringList &extraArguments = {},
                    const QString &certificate = QStringLiteral("server"))
    {
        if (QString error = makeMedia(media, withVideo); !error.isEmpty())
            return error;
        if (QString error = start(demoServerPath(), media, workDir, extraArguments, certificate); !error.isEmpty())
            return error;
        QString settingsError;
        auto parsed = BuildSettings::fromJson(json::dumpUtf8(m_settings), workDir, &settingsError);
        if (!parsed)
            return settingsError;
        clientSettings = std::move(parsed);
        return {};
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Everything the server has written so far.
    const QByteArray &log()
    {
        m_log += m_process.readAllStandardError();
        return m_log;
    }
    const Json &settings() const { return m_settings; }
    const QString &settingsPath() const { return m_settingsPath; }
    quint16 apiPort() const { return m_apiPort; }
    quint16 filePort() const { return m_filePort; }
    QString apiOrigin() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_apiPort); }
    QString fileOrigin() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_filePort); }

private:
    QString launch()
    {
        const qsizetype listened = m_log.count("Listening");
        m_process.start(m_serverPath, m_arguments);
        auto listening = [this, listened] { return m_log.count("Listening") > listened; };
        // The check below tells a server that never said it listens, whatever ended the wait.
        (void)QTest::qWaitFor([&] { return listening() || m_process.state() == QProcess::NotRunning; }, 10000);
        if (m_process.state() != QProcess::Running || !listening())
            return QStringLiteral("demo server did not start: ") + QString::fromUtf8(m_log);
        return {};
    }

    QProcess m_process;
    QString m_serverPath;
    QStringList m_arguments;
    QByteArray m_log;
    Json m_settings;
    QString m_settingsPath;
    quint16 m_apiPort = 0;
    quint16 m_filePort = 0;
};

} // namespace varnelo::test
