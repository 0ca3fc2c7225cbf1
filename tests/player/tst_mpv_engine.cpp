// The real video engine without picture or sound against the demo server's HLS streams over
// TLS: what it reports while it plays, the start position, seeking, rate and volume, and the
// addresses it must refuse. mpv runs real threads, so this waits in real time, for conditions.

#include "core/BuildSettings.h"
#include "player/MpvEngine.h"
#include "support/DemoServerProcess.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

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

    void cleanupTestCase()
    {
        m_server.stop();
    }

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
        QTest::newRow("file address") << QStringLiteral(
            "file://" VARNELO_BINARY_DIR "/test-media-video/hls/chapter-a/index.m3u8")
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
        QVERIFY2(log.lineWithSecret({ token }).isEmpty(), qPrintable(log.lineWithSecret({ token })));
    }

private:
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestMpvEngine)
#include "tst_mpv_engine.moc"
