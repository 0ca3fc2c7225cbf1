// A chapter played by the real video engine (no picture or sound) through the player against
// the demo server, whose stream comes no faster than it plays, a segment ahead, as over a real
// link, when every request is then dropped for a while: the player shows its waiting state
// while the picture stands, sends no report meanwhile, and goes on from the place reached once
// the network is back, with nothing of the chapter skipped. mpv and the server run in real
// time; the player's own clock (reports, attempts to reopen) is virtual and is moved along
// with the wall clock here.

#include "player/DesktopVideoPlayer.h"
#include "player/MpvEngine.h"
#include "player/PlaybackFixture.h"
#include "support/DemoServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace varnelo;
using namespace varnelo::test;

class TestStreamInterruption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        m_plan = m_dir.filePath(QStringLiteral("faults.json"));
        setPlan(R"({"hls": "realtime"})");
        const QString error = m_server.startWithVideo(m_dir.path(), m_settings, {QStringLiteral("--faults"), m_plan});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "server log:\n" << QString::fromUtf8(m_server.log().right(3000));
            qWarning().noquote() << "client log:\n" << m_log.join(QLatin1Char('\n')).right(6000);
        }
    }

    void cleanupTestCase() { m_server.stop(); }

    // The buffer holds some 5 s of the paced stream: a drop a little longer than that, and one
    // that outlasts it by a minute, through many failed attempts to go on.
    void dropMidChapterWaitsAndGoesOnFromThePlaceReached_data()
    {
        QTest::addColumn<int>("dropSeconds");
        QTest::addColumn<int>("attempts"); // at least, before one works
        QTest::newRow("10 s") << 10 << 1;
        QTest::newRow("64 s") << 64 << 8;
    }
    void dropMidChapterWaitsAndGoesOnFromThePlaceReached()
    {
        QFETCH(int, dropSeconds);
        QFETCH(int, attempts);
        setPlan(R"({"hls": "realtime"})");
        PlaybackFixture f;
        PlaybackDependencies deps = f.playback();
        deps.createEngine = [this](QObject *parent) -> PlayerEngine * {
            MpvEngine::Options o = mpvEngineOptions(*m_settings);
            o.picture = false;
            o.sound = false;
            o.hwdec = QStringLiteral("no");
            o.networkTimeoutSeconds = 3;
            return new MpvEngine(o, parent);
        };
        PlayerInputs inputs{QUrl(m_server.apiOrigin() + QStringLiteral("/media/hls/chapter-c/index.m3u8")),
                            kStudent,
                            QStringLiteral("C1"),
                            QStringLiteral("CH-1"),
                            QStringLiteral("L-1"),
                            QStringLiteral("student@school.test"),
                            20.0};
        DesktopVideoPlayer player(std::move(inputs), deps);
        QList<double> positions;
        connect(&player, &DesktopVideoPlayer::positionChanged, this, [&] { positions << player.position(); });

        QVERIFY2(follow(
                     f, [&] { return player.isPlaying() && player.position() > 23; }, 20000),
                 "never played");
        QCOMPARE(f.reports.size(), 1);
        QVERIFY(!player.isWaiting());

        setPlan(QByteArrayLiteral(R"({"hls": "realtime", "drop_all": )") + QByteArray::number(dropSeconds) + "}");
        QElapsedTimer drop;
        drop.start();
        QVERIFY2(follow(
                     f, [&] { return player.isWaiting(); }, 25000),
                 "no waiting state");
        const double place = player.position();
        const qsizetype reportsFrozen = f.reports.size();
        QVERIFY(!player.isPlaying());
        QVERIFY(!f.heartbeat.isWatchingVideo());
        QVERIFY(place > 23);

        // The picture stands: nothing reported, however long it waits.
        QVERIFY2(follow(
                     f, [&] { return !player.isWaiting() && player.isPlaying(); }, dropSeconds * 1000 + 20000),
                 "never went on");
        QVERIFY2(drop.elapsed() >= dropSeconds * 1000 - 500, qPrintable(QString::number(drop.elapsed())));
        const QString reopenAtPlace = QStringLiteral("[DesktopVideoPlayer] 🔄 Reconnecting at %1s").arg(qint64(place));
        QStringList reopens = f.log.lines().filter(QStringLiteral("[DesktopVideoPlayer] 🔄 Reconnecting at "));
        QVERIFY2(reopens.size() >= attempts, qPrintable(reopens.join(QLatin1Char('\n'))));
        for (const QString &line : std::as_const(reopens))
            QVERIFY2(line.startsWith(reopenAtPlace), qPrintable(line));
        QCOMPARE(f.reports.size(), reportsFrozen + 1);
        QCOMPARE(f.reports.last().position, qint64(place));
        QVERIFY(f.heartbeat.isWatchingVideo());

        // On from the place reached, never back to 0:00 and never past a stretch missed.
        QVERIFY(follow(
            f, [&] { return player.position() > place + 2; }, 15000));
        for (qsizetype i = 1; i < positions.size(); ++i)
            QVERIFY2(positions[i] >= positions[i - 1] - 0.01 && positions[i] - positions[i - 1] < 1.0,
                     qPrintable(QStringLiteral("%1 -> %2").arg(positions[i - 1]).arg(positions[i])));
        QVERIFY(positions.first() >= 19.5);
        QVERIFY(player.openError().isEmpty());
        QVERIFY(!player.isFinished());
    }

private:
    // Waits for done in real time, moving the player's clock along with it.
    bool follow(PlaybackFixture &f, const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer wall;
        wall.start();
        qint64 moved = 0;
        while (!done()) {
            if (wall.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
            const qint64 now = wall.elapsed();
            f.clock.advance(now - moved);
            moved = now;
            m_log = f.log.lines();
        }
        return true;
    }

    void setPlan(const QByteArray &plan)
    {
        QFile file(m_plan);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(plan);
    }

    QTemporaryDir m_dir;
    QString m_plan;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(TestStreamInterruption)
#include "tst_stream_interruption.moc"
