// The real video engine without picture or sound against the demo server's HLS streams over
// TLS: what it reports while it plays, the start position, seeking, rate and volume, the
// addresses it must refuse, the plain-HTTP addresses a stream may name and must not reach, and
// where the log of the libraries under the engine goes. mpv runs real threads, so this waits in
// real time, for conditions.

#include "core/BuildSettings.h"
#include "player/MpvEngine.h"
#include "support/DemoServerProcess.h"
#include "support/LogCapture.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace varnelo;
using namespace varnelo::test;

namespace {

constexpr int kWaitMs = 20000;

// Every report of one engine, in order.
struct Reports
{
    explicit Reports(PlayerEngine &engine)
    {
        QObject::connect(&engine, &PlayerEngine::positionChanged, &engine, [this](double s) { positions << s; });
        QObject::connect(&engine, &PlayerEngine::playingChanged, &engine, [this](bool p) { everPlaying |= p; });
        QObject::connect(&engine, &PlayerEngine::loadedChanged, &engine, [this](bool l) { everLoaded |= l; });
        QObject::connect(&engine, &PlayerEngine::speedChanged, &engine, [this](double r) { speeds << r; });
        QObject::connect(&engine, &PlayerEngine::volumeChanged, &engine, [this](double v) { volumes << v; });
    }
    QList<double> positions;
    QList<double> speeds;
    QList<double> volumes;
    bool everPlaying = false;
    bool everLoaded = false;
};

// Whether a library whose file name starts with name is mapped into this process.
bool libraryLoaded(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/" + name);
}

// A plain-HTTP listener on 127.0.0.1 that records every connection made to it and answers 404.
// A stream that names it must never reach it.
class PlainHttpListener
{
public:
    PlainHttpListener()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("plain listener cannot listen");
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// What the process writes to its stderr (file descriptor 2) from construction until text() is
// called: a file, not a pipe, so no writer can block on it.
class StderrCapture
{
public:
    StderrCapture()
    {
#ifdef Q_OS_UNIX
        if (!m_file.open())
            qFatal("no temporary file for stderr");
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
#endif
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
#ifdef Q_OS_UNIX
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
#endif
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

QByteArray reply404Body() { return QByteArrayLiteral("not found"); }

} // namespace

class TestMpvEngine : public QObject
{
    Q_OBJECT

    QString stream(const QString &name) const
    {
        return m_server.apiOrigin() + QStringLiteral("/media/hls/") + name + QStringLiteral("/index.m3u8");
    }
    MpvEngine::Options options(bool trustsTheServer = true) const
    {
        MpvEngine::Options o = mpvEngineOptions(*m_settings);
        o.picture = false;
        o.sound = false;
        // Nothing is drawn, so nothing is gained from a hardware decoder.
        o.hwdec = QStringLiteral("no");
        if (!trustsTheServer)
            o.caCertificateFile.clear();
        return o;
    }
    std::unique_ptr<MpvEngine> engine() const { return std::make_unique<MpvEngine>(options()); }

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        const QString error = m_server.startWithVideo(m_dir.path(), m_settings);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_server.stop(); }

    // Runs first. The engine's library, with the many libraries it brings, joins the process
    // with the first engine, not at start-up: a student who never plays a video never holds it.
    void libraryIsLoadedWithTheFirstEngine()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("no process map to read here");
        QVERIFY(!libraryLoaded("libmpv.so"));
        auto e = engine();
        QVERIFY(libraryLoaded("libmpv.so"));
    }

    void playsAndReportsPosition()
    {
        auto e = engine();
        Reports r(*e);
        e->open(QUrl(stream(QStringLiteral("chapter-a"))), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(e->isLoaded() && e->isPlaying(), kWaitMs);
        QVERIFY(e->error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(e->duration() > 0, kWaitMs);
        QVERIFY2(qAbs(e->duration() - 60.0) < 1.5, qPrintable(QString::number(e->duration())));
        const double first = e->position();
        QVERIFY(first < 3.0);
        QTRY_VERIFY_WITH_TIMEOUT(e->position() > first + 1.0, kWaitMs);
        QVERIFY(r.positions.size() > 2);
        QVERIFY(!e->hasEnded());

        e->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!e->isPlaying(), kWaitMs);
        e->play();
        QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying(), kWaitMs);
    }

    // Every position reported, the first included, is at or after the start: the stream is
    // never played from its beginning first.
    void startPositionIsHonoured()
    {
        auto e = engine();
        Reports r(*e);
        e->open(QUrl(stream(QStringLiteral("chapter-c"))), 30.0);
        QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying() && !r.positions.isEmpty() && e->position() > 30.5, kWaitMs);
        for (double p : r.positions)
            QVERIFY2(p >= 29.0 && p < 34.0, qPrintable(QString::number(p)));
    }

    // A player made in place of a paused one opens on its place without playing; the
    // student's play goes on from there.
    void opensPausedWhenAsked()
    {
        auto e = engine();
        Reports r(*e);
        e->open(QUrl(stream(QStringLiteral("chapter-c"))), 40.0, true);
        QVERIFY(e->isPaused());
        QTRY_VERIFY_WITH_TIMEOUT(e->isLoaded(), kWaitMs);
        QVERIFY(!e->isPlaying());
        QVERIFY(!r.everPlaying);
        QVERIFY2(e->position() >= 39.0 && e->position() < 40.5, qPrintable(QString::number(e->position())));
        e->play();
        QVERIFY(!e->isPaused());
        QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying() && e->position() > 40.5, kWaitMs);
    }

    void seekRateAndVolume()
    {
        auto e = engine();
        Reports r(*e);
        e->open(QUrl(stream(QStringLiteral("chapter-c"))), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying(), kWaitMs);

        e->seek(50.0);
        QTRY_VERIFY_WITH_TIMEOUT(e->position() >= 50.0 && e->position() < 53.0, kWaitMs);

        e->setVolume(40);
        QTRY_COMPARE_WITH_TIMEOUT(e->volume(), 40.0, kWaitMs);
        QCOMPARE(r.volumes.last(), 40.0);

        e->setSpeed(1.5);
        QTRY_COMPARE_WITH_TIMEOUT(e->speed(), 1.5, kWaitMs);
        QCOMPARE(r.speeds.last(), 1.5);
        // The position runs one and a half times as fast as the wall clock.
        const double from = e->position();
        QElapsedTimer wall;
        wall.start();
        QTRY_VERIFY_WITH_TIMEOUT(e->position() >= from + 4.5, kWaitMs);
        const double rate = (e->position() - from) / (double(wall.elapsed()) / 1000.0);
        QVERIFY2(rate > 1.3 && rate < 1.7, qPrintable(QString::number(rate)));
        QVERIFY(e->isPlaying());
    }

    // At the end the last frame stays; playing again starts from the beginning.
    void playingAfterTheEndStartsOver()
    {
        auto e = engine();
        QSignalSpy ended(e.get(), &PlayerEngine::endedChanged);
        e->open(QUrl(stream(QStringLiteral("chapter-b"))), 43.0);
        QTRY_VERIFY_WITH_TIMEOUT(e->hasEnded(), kWaitMs);
        QVERIFY(!e->isPlaying());
        QVERIFY(e->isLoaded());
        QVERIFY(e->error().isEmpty());
        QCOMPARE(ended.size(), 1);

        e->play();
        QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying() && e->position() < 5.0, kWaitMs);
        QVERIFY(!e->hasEnded());
    }

    void refusesWhatCannotBePlayed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("trustsTheServer");
        QTest::addColumn<bool>("refusedAtOnce");

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        const QString documents = m_server.fileOrigin() + QStringLiteral("/resources/")
                                  + json::textOf(m_server.settings(), "printDocumentPathToken");

        QTest::newRow("unreachable host")
            << QStringLiteral("https://127.0.0.1:%1/media/hls/chapter-a/index.m3u8").arg(closedPort) << true << false;
        QTest::newRow("no such stream") << stream(QStringLiteral("no-such-chapter")) << true << false;
        // The same stream that plays when the server's CA is trusted.
        QTest::newRow("untrusted certificate") << stream(QStringLiteral("chapter-a")) << false << false;
        QTest::newRow("a document, not a playlist")
            << documents + QStringLiteral("/phy4-l1-print.pdf") << true << false;
        // mpv names the address it failed to open; its path token stays out of the log.
        QTest::newRow("no such document") << documents + QStringLiteral("/none.pdf") << true << false;
        QTest::newRow("file address") << QStringLiteral("file://" VARNELO_BINARY_DIR
                                                        "/test-media-video/hls/chapter-a/index.m3u8")
                                      << true << true;
        QTest::newRow("other scheme") << QStringLiteral("rtmp://127.0.0.1/live") << true << true;
    }

    void refusesWhatCannotBePlayed()
    {
        QFETCH(QString, address);
        QFETCH(bool, trustsTheServer);
        QFETCH(bool, refusedAtOnce);

        LogCapture log;
        MpvEngine e(options(trustsTheServer));
        Reports r(e);
        QSignalSpy errors(&e, &PlayerEngine::errorChanged);
        e.open(QUrl(address), 10.0);
        if (refusedAtOnce)
            QVERIFY(!e.error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!e.error().isEmpty(), kWaitMs);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!r.everPlaying);
        QVERIFY(!r.everLoaded);
        QVERIFY(!e.isPlaying());
        const QString token = json::textOf(m_server.settings(), "printDocumentPathToken");
        QVERIFY2(log.lineWithSecret({token}).isEmpty(), qPrintable(log.lineWithSecret({token})));
    }

    // The address opened and everything the stream names in turn stay on https: a chapter's own
    // plain-HTTP address is refused before any request, and a playlist served over TLS that
    // names plain-HTTP segments, variants or keys never reaches them. The engine reports an
    // error instead of playing.
    void streamsNeverReachPlainHttp_data()
    {
        QTest::addColumn<QString>("address");     // PLAIN: the plain listener's origin, TLS: the TLS server's
        QTest::addColumn<QByteArray>("playlist"); // served at /media/x/index.m3u8 of the TLS server
        QTest::addColumn<bool>("refusedAtOnce");

        const QByteArray tls = "TLS/media/x/index.m3u8";
        const QByteArray media = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n";
        QTest::newRow("the chapter's address over http")
            << QStringLiteral("PLAIN/media/x/index.m3u8") << QByteArray() << true;
        QTest::newRow("segments over http")
            << QString::fromLatin1(tls)
            << media + "#EXTINF:4.0,\nPLAIN/media/x/seg0.ts\n#EXTINF:4.0,\nPLAIN/media/x/seg1.ts\n#EXT-X-ENDLIST\n"
            << false;
        QTest::newRow("a variant over http")
            << QString::fromLatin1(tls)
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nPLAIN/media/v/index.m3u8\n")
            << false;
        QTest::newRow("a key over http")
            << QString::fromLatin1(tls)
            << media
                   + "#EXT-X-KEY:METHOD=AES-128,URI=\"PLAIN/media/x/key.bin\"\n#EXTINF:4.0,\nseg0.ts\n#EXT-X-ENDLIST\n"
            << false;
    }

    void streamsNeverReachPlainHttp()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, playlist);
        QFETCH(bool, refusedAtOnce);

        PlainHttpListener plain;
        TestServer tls;
        playlist.replace("PLAIN", plain.origin().toLatin1());
        tls.setHandler([&](const TestRequest &request) {
            if (request.path == "/media/x/index.m3u8")
                return TestReply::text(playlist);
            return TestReply::text(reply404Body(), 404, "Not Found");
        });
        address.replace(QStringLiteral("PLAIN"), plain.origin()).replace(QStringLiteral("TLS"), tls.origin());

        MpvEngine::Options o = options();
        o.caCertificateFile = TestServer::caFile();
        MpvEngine e(o);
        Reports r(e);
        e.open(QUrl(address), std::nullopt);
        if (refusedAtOnce)
            QVERIFY(!e.error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!e.error().isEmpty(), kWaitMs);
        QVERIFY(!r.everPlaying);
        QCOMPARE(plain.connections(), 0);
        if (refusedAtOnce)
            QCOMPARE(tls.requestCount(), 0);
        else
            QVERIFY(tls.requestCount() > 0); // the playlist itself was read
    }

    // What https needs underneath stays allowed, the decryption layer of AES-128 streams
    // included: a stream whose key and encrypted segments come over https plays.
    void anEncryptedStreamOverHttpsPlays()
    {
        const QString key = QStringLiteral("000102030405060708090a0b0c0d0e0f");
        const QString iv = QStringLiteral("0f0e0d0c0b0a09080706050403020100");
        QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n"
                              "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\",IV=0x"
                              + iv.toLatin1() + "\n";
        QHash<QByteArray, QByteArray> files{{"/media/locked/key.bin", QByteArray::fromHex(key.toLatin1())}};
        for (const QString &name : {QStringLiteral("seg000.ts"), QStringLiteral("seg001.ts")}) {
            QProcess encrypt;
            encrypt.start(QStringLiteral("openssl"),
                          {QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"), key,
                           QStringLiteral("-iv"), iv, QStringLiteral("-in"),
                           QStringLiteral(VARNELO_BINARY_DIR "/test-media-video/hls/chapter-a/480p/") + name});
            if (!encrypt.waitForStarted())
                QSKIP("no openssl command to encrypt the stream with");
            QVERIFY(encrypt.waitForFinished() && encrypt.exitCode() == 0);
            files.insert("/media/locked/" + name.toLatin1(), encrypt.readAllStandardOutput());
            playlist += "#EXTINF:4.0,\n" + name.toLatin1() + "\n";
        }
        files.insert("/media/locked/index.m3u8", playlist + "#EXT-X-ENDLIST\n");
        TestServer tls;
        tls.setHandler([&](const TestRequest &request) {
            if (const auto it = files.constFind(request.path); it != files.constEnd()) {
                TestReply reply = TestReply::text(*it);
                reply.contentType = "application/octet-stream";
                return reply;
            }
            return TestReply::text(reply404Body(), 404, "Not Found");
        });

        MpvEngine::Options o = options();
        o.caCertificateFile = TestServer::caFile();
        MpvEngine e(o);
        e.open(QUrl(tls.origin() + QStringLiteral("/media/locked/index.m3u8")), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT((e.isPlaying() && e.position() > 1.0) || !e.error().isEmpty(), kWaitMs);
        QVERIFY2(e.error().isEmpty(), qPrintable(e.error()));
    }

    // The libraries under the engine log through the first core that the process set up; when
    // that core goes while another player lives (a chapter change), their lines still reach our
    // log with the address masked, and never the console as they are.
    void libraryLinesReachOurLogAfterAnEarlierEngineWent()
    {
#ifndef Q_OS_UNIX
        QSKIP("stderr is captured through file descriptors here");
#endif
        const QString token = QStringLiteral("Q7hR2kLp9xVb4NcW8mTz3JfY6sGd5HaE");
        TestServer tls;
        const QString keyAddress = tls.origin() + QStringLiteral("/keys/") + token + QStringLiteral("/key.bin");
        const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                    "#EXT-X-KEY:METHOD=AES-128,URI=\""
                                    + keyAddress.toLatin1() + "\"\n#EXTINF:4.0,\nseg0.ts\n#EXT-X-ENDLIST\n";
        tls.setHandler([&](const TestRequest &request) {
            if (request.path == "/media/locked/index.m3u8")
                return TestReply::text(playlist);
            return TestReply::text(reply404Body(), 404, "Not Found");
        });

        StderrCapture console;
        LogCapture log;
        MpvEngine::Options toTls = options();
        toTls.caCertificateFile = TestServer::caFile();
        // B is made while A still lives, as the next chapter's player is while the last one's
        // picture lets go.
        auto a = engine();
        auto b = std::make_unique<MpvEngine>(toTls);
        a->open(QUrl(stream(QStringLiteral("chapter-a"))), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(a->isPlaying(), kWaitMs);
        a.reset();

        b->open(QUrl(tls.origin() + QStringLiteral("/media/locked/index.m3u8")), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!b->error().isEmpty(), kWaitMs);
        const QString masked = Log::maskUrl(keyAddress);
        QVERIFY(masked.contains(Log::maskToken(token)));
        const bool logged = QTest::qWaitFor(
            [&] {
                return std::any_of(log.lines().begin(), log.lines().end(), [&](const QString &l) {
                    return l.startsWith(QStringLiteral("[mpv] ")) && l.contains(masked);
                });
            },
            kWaitMs);
        Log::flushConsole();
        const QByteArray written = console.text();
        for (const QByteArray &line : written.split('\n'))
            QVERIFY2(!line.contains(token.toLatin1()), line.constData());
        QVERIFY(logged);
        QVERIFY2(log.lineWithSecret({token}).isEmpty(), qPrintable(log.lineWithSecret({token})));
    }

private:
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestMpvEngine)
#include "tst_mpv_engine.moc"
