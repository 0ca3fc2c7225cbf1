// The real video engine, without picture or sound, on the demo server's streams of three
// variants (1080p, 720p, 480p) over TLS: that only the chosen variant's segments are fetched
// (read off the server's request log), that a switch keeps the place, the pause, the rate and
// the volume, that the automatic choice follows the line's rate (the server's "slow" fault), and
// that a hostile master playlist is bounded. mpv runs real threads: this waits in real time,
// for conditions.

#include "core/BuildSettings.h"
#include "player/HlsVariants.h"
#include "player/MpvEngine.h"
#include "support/DemoServerProcess.h"
#include "support/LogCapture.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace varnelo;
using namespace varnelo::test;

namespace {

constexpr int kWaitMs = 30000;
const QList<int> kHeights{1080, 720, 480};

// What one engine reported from the moment this was made.
struct Reports
{
    explicit Reports(PlayerEngine &engine)
    {
        QObject::connect(&engine, &PlayerEngine::positionChanged, &engine, [this](double s) { positions << s; });
        QObject::connect(&engine, &PlayerEngine::playingChanged, &engine, [this](bool p) { everPlaying |= p; });
        QObject::connect(&engine, &PlayerEngine::loadedChanged, &engine, [this](bool l) { lostLoaded |= !l; });
        QObject::connect(&engine, &PlayerEngine::durationChanged, &engine, [this](double s) { durations << s; });
        QObject::connect(&engine, &PlayerEngine::pausedChanged, &engine, [this](bool) { ++pauses; });
        QObject::connect(&engine, &PlayerEngine::errorChanged, &engine, [this](const QString &) { ++errors; });
    }
    QList<double> positions;
    bool everPlaying = false;
    bool lostLoaded = false;
    QList<double> durations;
    int pauses = 0;
    int errors = 0;
};

// The number of a segment file ("720p/seg010.ts" -> 10); -1 for anything else.
int segmentNumber(const QString &file)
{
    static const QRegularExpression re(QStringLiteral("/seg(\\d+)\\.ts$"));
    const QRegularExpressionMatch m = re.match(file);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestMpvVariants : public QObject
{
    Q_OBJECT

    QString stream(const QString &name) const
    {
        return m_server.apiOrigin() + QStringLiteral("/media/hls/") + name + QStringLiteral("/index.m3u8");
    }
    MpvEngine::Options options() const
    {
        MpvEngine::Options o = mpvEngineOptions(*m_settings);
        o.picture = false;
        o.sound = false;
        o.hwdec = QStringLiteral("no");
        return o;
    }
    std::unique_ptr<MpvEngine> engine() const { return std::make_unique<MpvEngine>(options()); }

    void setPlan(const QByteArray &plan)
    {
        QFile file(m_plan);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(plan);
    }

    // The server's log once no request of an engine that went is still being written to it:
    // its length, from where a test reads its own requests.
    qsizetype quietLog()
    {
        qsizetype size = -1;
        QElapsedTimer quiet;
        (void)QTest::qWaitFor(
            [&] {
                if (m_server.log().size() != size) {
                    size = m_server.log().size();
                    quiet.start();
                }
                return quiet.elapsed() >= 300;
            },
            5000);
        return m_server.log().size();
    }

    // The files of stream name requested since from, in order, below the stream's folder
    // ("index.m3u8", "720p/seg003.ts").
    QStringList fetched(const QString &name, qsizetype from)
    {
        const QString marker = QStringLiteral("/media/hls/") + name + QLatin1Char('/');
        QStringList files;
        for (const QString &line : QString::fromUtf8(m_server.log().mid(from)).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(marker);
            if (!line.contains(QLatin1String(" GET ")) || at < 0)
                continue;
            const QString rest = line.mid(at + marker.size());
            files << rest.left(rest.indexOf(QLatin1Char(' ')));
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        m_plan = m_dir.filePath(QStringLiteral("faults.json"));
        const QString error = m_server.startWithVideo(m_dir.path(), m_settings, {QStringLiteral("--faults"), m_plan});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning().noquote() << "server log:\n" << QString::fromUtf8(m_server.log().right(6000));
        setPlan({});
    }

    void cleanupTestCase() { m_server.stop(); }

    // Chosen before the open, a variant is the only one whose playlist and segments are
    // fetched; the master playlist is read once, by the engine. A height the stream lacks
    // stands for the highest below it.
    void onlyTheChosenVariantIsFetched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("height");
        QTest::newRow("1080p") << "chapter-a" << 1080 << 1080;
        QTest::newRow("720p") << "chapter-b" << 720 << 720;
        QTest::newRow("480p") << "chapter-c" << 480 << 480;
        QTest::newRow("a height the stream lacks") << "chapter-b" << 900 << 720;
    }
    void onlyTheChosenVariantIsFetched()
    {
        QFETCH(QString, name);
        QFETCH(int, choice);
        QFETCH(int, height);

        auto e = engine();
        QSignalSpy variants(e.get(), &PlayerEngine::variantsChanged);
        e->chooseVariant(choice);
        QCOMPARE(e->chosenVariant(), choice);
        const qsizetype from = quietLog();
        e->open(QUrl(stream(name)), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying() && e->position() > 1.0 && e->playingHeight() == height, kWaitMs);
        QCOMPARE(e->variantHeights(), kHeights);
        QCOMPARE(variants.size(), 1);
        QCOMPARE(e->chosenVariant(), height);

        const QString folder = QString::number(height) + QStringLiteral("p/");
        const QStringList files = fetched(name, from);
        QCOMPARE(files.count(QStringLiteral("index.m3u8")), 1);
        for (const QString &file : files)
            QVERIFY2(file == QLatin1String("index.m3u8") || file.startsWith(folder), qPrintable(files.join(' ')));
        QVERIFY2(files.filter(QRegularExpression(QStringLiteral("seg\\d+\\.ts$"))).size() >= 2,
                 qPrintable(files.join(' ')));
    }

    // Switching from 480p to 1080p, paused or playing: the stream goes on from where it stood
    // (the new variant's segments are fetched from that place, not from the start), paused if
    // it was, at the same rate and volume, and to the player logic it is the same stream (no
    // new load, length or pause reported).
    void aSwitchKeepsThePlace_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused") << true;
        QTest::newRow("playing") << false;
    }
    void aSwitchKeepsThePlace()
    {
        QFETCH(bool, paused);

        auto e = engine();
        e->chooseVariant(480);
        const qsizetype from = quietLog();
        e->open(QUrl(stream(QStringLiteral("chapter-c"))), 40.0, paused);
        QTRY_VERIFY_WITH_TIMEOUT(e->isLoaded() && e->playingHeight() == 480 && (paused || e->isPlaying()), kWaitMs);
        e->setSpeed(1.25);
        e->setVolume(40);
        QTRY_VERIFY_WITH_TIMEOUT(e->speed() == 1.25 && e->volume() == 40.0, kWaitMs);

        Reports r(*e);
        QSignalSpy chosen(e.get(), &PlayerEngine::chosenVariantChanged);
        const double at = e->position();
        const double duration = e->duration();
        e->chooseVariant(1080);
        QCOMPARE(e->chosenVariant(), 1080);
        QCOMPARE(chosen.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(e->playingHeight() == 1080 && (paused || e->isPlaying()), kWaitMs);

        QCOMPARE(e->isPaused(), paused);
        QCOMPARE(e->speed(), 1.25);
        QCOMPARE(e->volume(), 40.0);
        QVERIFY(e->isLoaded());
        QVERIFY(!r.lostLoaded);
        QVERIFY2(r.durations.isEmpty(), qPrintable(QStringLiteral("%1 -> %2").arg(duration).arg(r.durations.value(0))));
        QCOMPARE(r.pauses, 0);
        QCOMPARE(r.errors, 0);
        if (paused) {
            QVERIFY(!r.everPlaying);
            QVERIFY2(qAbs(e->position() - at) < 0.3, qPrintable(QStringLiteral("%1 %2").arg(at).arg(e->position())));
        }
        for (double p : r.positions)
            QVERIFY2(p >= at - 0.5 && p < at + 10.0, qPrintable(QStringLiteral("%1 from %2").arg(p).arg(at)));

        // The demuxer reads a variant's first segments to learn its streams, then goes on from
        // the segment of the place (or the one before it), skipping what lies between.
        QStringList files;
        QList<int> high;
        const auto fetchedOnward = [&] {
            files = fetched(QStringLiteral("chapter-c"), from);
            high.clear();
            for (const QString &file : files.filter(QStringLiteral("1080p/seg")))
                high << segmentNumber(file);
            return std::any_of(high.begin(), high.end(), [](int n) { return n > 1; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(fetchedOnward(), kWaitMs);
        const int standing = int(at / 4.0);
        const auto onward = std::find_if(high.begin(), high.end(), [](int n) { return n > 1; });
        QVERIFY2(onward != high.end() && *onward >= standing - 1 && *onward <= standing + 1,
                 qPrintable(files.join(' ')));
        QVERIFY2(std::none_of(high.begin(), high.end(), [&](int n) { return n > 1 && n < standing - 1; }),
                 qPrintable(files.join(' ')));
        QVERIFY2(files.filter(QStringLiteral("720p/")).isEmpty(), qPrintable(files.join(' ')));

        if (paused) {
            e->play();
            QTRY_VERIFY_WITH_TIMEOUT(e->isPlaying() && e->position() > at + 1.0, kWaitMs);
        }
    }

    // Automatic (the default) starts at 480p and goes on with what the first segments' rate
    // carries: 1080p on a fast line; on a line of about 1 Mbit/s it stays at 480p, and nothing
    // of a higher variant is fetched.
    void automaticFollowsTheLine_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::newRow("a fast line") << QByteArray() << "chapter-a" << 1080;
        QTest::newRow("a slow line") << QByteArray(R"({"hls_segment": "slow"})") << "chapter-c" << 480;
    }
    void automaticFollowsTheLine()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, name);
        QFETCH(int, height);

        setPlan(plan);
        LogCapture log;
        auto e = engine();
        const qsizetype from = quietLog();
        e->open(QUrl(stream(name)), std::nullopt);
        const QString decided = QStringLiteral("[mpv] 📶 Automatic quality: ");
        QTRY_VERIFY_WITH_TIMEOUT(log.hasPrefix(decided), kWaitMs);
        QCOMPARE(e->chosenVariant(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(e->playingHeight() == height && e->isPlaying(), kWaitMs);
        const auto line = std::find_if(log.lines().begin(), log.lines().end(),
                                       [&](const QString &l) { return l.startsWith(decided); });
        QVERIFY2(line->startsWith(decided + QString::number(height) + QLatin1Char('p')), qPrintable(*line));

        const QStringList files = fetched(name, from);
        const QStringList segments = files.filter(QRegularExpression(QStringLiteral("seg\\d+\\.ts$")));
        QVERIFY2(!segments.isEmpty() && segments.first().startsWith(QLatin1String("480p/")),
                 qPrintable(files.join(' ')));
        // Nothing of a variant in between, or above the one chosen.
        for (const QString &file : files)
            QVERIFY2(file == QLatin1String("index.m3u8") || file.startsWith(QLatin1String("480p/"))
                         || file.startsWith(QString::number(height) + QStringLiteral("p/")),
                     qPrintable(files.join(' ')));
    }

    // A master playlist of ten thousand variants with absurd numbers: the engine offers a few
    // plausible ones, and fetches nothing of any but the one it plays.
    void aHostileMasterIsBounded()
    {
        const QString media = QStringLiteral(VARNELO_BINARY_DIR "/test-media-video/hls/chapter-b/480p/");
        QFile variantFile(media + QStringLiteral("index.m3u8"));
        QVERIFY(variantFile.open(QIODevice::ReadOnly));
        const QByteArray variant = variantFile.readAll();
        QByteArray master = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=99999999999999999999,RESOLUTION=100000x100000\n"
                            "huge/index.m3u8\n";
        for (int i = 1; i <= 10000; ++i)
            master += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(qint64(i) * 1000000000)
                      + ",RESOLUTION=" + QByteArray::number(2 * i) + "x" + QByteArray::number(i) + "\nv"
                      + QByteArray::number(i) + "/index.m3u8\n";

        TestServer tls;
        static const QRegularExpression segment(QStringLiteral("^/hostile/v\\d+/(seg\\d+\\.ts)$"));
        tls.setHandler([&](const TestRequest &request) {
            const QString path = QString::fromLatin1(request.path);
            TestReply reply = TestReply::text({}, 404, "Not Found");
            if (path == QLatin1String("/hostile/index.m3u8")) {
                reply = TestReply::text(master);
            } else if (path.startsWith(QLatin1String("/hostile/v")) && path.endsWith(QLatin1String("/index.m3u8"))) {
                reply = TestReply::text(variant);
            } else if (const QRegularExpressionMatch m = segment.match(path); m.hasMatch()) {
                QFile file(media + m.captured(1));
                if (file.open(QIODevice::ReadOnly))
                    reply = TestReply::text(file.readAll());
            }
            reply.contentType = "application/octet-stream";
            return reply;
        });

        MpvEngine::Options o = options();
        o.caCertificateFile = TestServer::caFile();
        MpvEngine e(o);
        e.chooseVariant(5);
        e.open(QUrl(tls.origin() + QStringLiteral("/hostile/index.m3u8")), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT((e.isPlaying() && e.position() > 1.0) || !e.error().isEmpty(), kWaitMs);
        QVERIFY2(e.error().isEmpty(), qPrintable(e.error()));
        QCOMPARE(e.variantHeights().size(), HlsVariants::kMaxVariants);
        for (int h : e.variantHeights())
            QVERIFY(h >= 1 && h <= HlsVariants::kMaxHeight);
        QCOMPARE(e.chosenVariant(), 5);
        QCOMPARE(e.playingHeight(), 480);
        QStringList paths;
        for (const TestRequest &request : tls.requests())
            paths << QString::fromLatin1(request.path);
        QCOMPARE(paths.count(QStringLiteral("/hostile/index.m3u8")), 1);
        for (const QString &path : paths)
            QVERIFY2(path == QLatin1String("/hostile/index.m3u8") || path.startsWith(QLatin1String("/hostile/v5/")),
                     qPrintable(paths.join(' ')));
    }

    // A variant that cannot be opened when switched to: the stream goes on with the one that
    // played, at the same place, and the broken one is offered no more.
    void aVariantThatCannotBeOpenedIsDropped()
    {
        const QString media = QStringLiteral(VARNELO_BINARY_DIR "/test-media-video/hls/chapter-c/");
        const QByteArray master = "#EXTM3U\n"
                                  "#EXT-X-STREAM-INF:BANDWIDTH=2400000,RESOLUTION=1920x1080\nbroken/index.m3u8\n"
                                  "#EXT-X-STREAM-INF:BANDWIDTH=1250000,RESOLUTION=1280x720\n720p/index.m3u8\n"
                                  "#EXT-X-STREAM-INF:BANDWIDTH=560000,RESOLUTION=854x480\n480p/index.m3u8\n";
        TestServer tls;
        tls.setHandler([&](const TestRequest &request) {
            const QString path = QString::fromLatin1(request.path);
            TestReply reply = TestReply::text("not found", 404, "Not Found");
            if (path == QLatin1String("/s/index.m3u8")) {
                reply = TestReply::text(master);
            } else if (path.startsWith(QLatin1String("/s/720p/")) || path.startsWith(QLatin1String("/s/480p/"))) {
                QFile file(media + path.mid(3));
                if (file.open(QIODevice::ReadOnly))
                    reply = TestReply::text(file.readAll());
            }
            reply.contentType = "application/octet-stream";
            return reply;
        });

        MpvEngine::Options o = options();
        o.caCertificateFile = TestServer::caFile();
        MpvEngine e(o);
        QSignalSpy variants(&e, &PlayerEngine::variantsChanged);
        e.chooseVariant(480);
        e.open(QUrl(tls.origin() + QStringLiteral("/s/index.m3u8")), 20.0);
        QTRY_VERIFY_WITH_TIMEOUT(e.isPlaying() && e.playingHeight() == 480, kWaitMs);
        QCOMPARE(e.variantHeights(), kHeights);
        Reports r(e);
        const double at = e.position();
        e.chooseVariant(1080);
        QTRY_VERIFY_WITH_TIMEOUT(e.variantHeights() == QList<int>({720, 480}), kWaitMs);
        QCOMPARE(variants.size(), 2);
        QCOMPARE(e.chosenVariant(), 480);
        QTRY_VERIFY_WITH_TIMEOUT(e.isPlaying() && e.position() > at + 1.0, kWaitMs);
        QCOMPARE(e.playingHeight(), 480);
        QVERIFY(e.error().isEmpty());
        QVERIFY(!e.isInterrupted());
        QVERIFY(!r.lostLoaded);
        for (double p : r.positions)
            QVERIFY2(p >= at - 0.5, qPrintable(QStringLiteral("%1 from %2").arg(p).arg(at)));

        // The one left to choose still plays.
        e.chooseVariant(720);
        QTRY_VERIFY_WITH_TIMEOUT(e.playingHeight() == 720 && e.isPlaying(), kWaitMs);
    }

private:
    QTemporaryDir m_dir;
    QString m_plan;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestMpvVariants)
#include "tst_mpv_variants.moc"
