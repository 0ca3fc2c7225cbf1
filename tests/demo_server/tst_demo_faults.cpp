// The demo server's faults that stand for a real network rather than a broken reply: a stream
// served no faster than it plays, a slow line, and every request dropped for a while; and the
// faults reach a stream's variants as they reach the stream. A real process on 127.0.0.1 over
// verified TLS; the pacing is the server's own real time, so this measures it.

#include "core/Json.h"
#include "support/DemoServerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;

namespace {

constexpr int kSegments = 6;
// The rate of the "slow" fault, and a segment that takes it three seconds.
constexpr qint64 kSlowBytesPerSecond = 128 * 1024;
constexpr qint64 kSlowSegmentBytes = 3 * kSlowBytesPerSecond;

} // namespace

class TestDemoFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        m_media = m_dir.filePath(QStringLiteral("media"));
        const QString made = test::DemoServerProcess::makeMedia(m_media);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QFile caFile(m_media + QStringLiteral("/ca.pem"));
        QVERIFY(caFile.open(QIODevice::ReadOnly));
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl.addCaCertificates(QSslCertificate::fromData(caFile.readAll(), QSsl::Pem));

        // A stand-in stream of named segments: their content does not matter to the pacing.
        const QString stream = m_media + QStringLiteral("/hls/paced");
        QVERIFY(QDir().mkpath(stream));
        QFile playlist(stream + QStringLiteral("/index.m3u8"));
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        playlist.write("#EXTM3U\n#EXT-X-ENDLIST\n");
        playlist.close();
        for (int i = 0; i < kSegments; ++i) {
            QFile segment(stream + QStringLiteral("/seg%1.ts").arg(i, 3, 10, QLatin1Char('0')));
            QVERIFY(segment.open(QIODevice::WriteOnly));
            segment.write(QByteArray(1000, 'G'));
        }
        // A variant of it, a folder down, with one large segment.
        QVERIFY(QDir().mkpath(stream + QStringLiteral("/720p")));
        QVERIFY(QFile::copy(stream + QStringLiteral("/index.m3u8"), stream + QStringLiteral("/720p/index.m3u8")));
        QFile large(stream + QStringLiteral("/720p/seg000.ts"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        large.write(QByteArray(kSlowSegmentBytes, 'G'));
        large.close();

        m_plan = m_dir.filePath(QStringLiteral("faults.json"));
        const QString error =
            m_server.start(test::demoServerPath(), m_media, m_dir.path(), {QStringLiteral("--faults"), m_plan});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning().noquote() << "server log:\n" << QString::fromUtf8(m_server.log().right(4000));
        setPlan({});
    }

    void cleanupTestCase() { m_server.stop(); }

    // Segments in order go a segment's length apart, the first two at once (the stream is
    // let a little ahead); the playlist is never held, and asking again from an earlier
    // segment (a player that opened anew) starts the count again.
    void realtimeServesNoFasterThanPlaying()
    {
        setPlan(R"({"hls": "realtime"})");
        QElapsedTimer wall;
        wall.start();
        QCOMPARE(get(segmentUrl(-1)), 200);
        QVERIFY2(wall.elapsed() < 1500, qPrintable(QString::number(wall.elapsed())));
        QList<qint64> served;
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(get(segmentUrl(i)), 200);
            served << wall.elapsed();
        }
        QVERIFY2(served[0] < 1500, qPrintable(QString::number(served[0])));
        QVERIFY2(served[1] < 1500, qPrintable(QString::number(served[1])));
        // Segment 3 is due 8 s after segment 1 less the 4 s lead.
        QVERIFY2(served[2] >= 3500 && served[2] < 6500, qPrintable(QString::number(served[2])));

        const qint64 before = wall.elapsed();
        QCOMPARE(get(segmentUrl(0)), 200);
        QVERIFY2(wall.elapsed() - before < 1500, qPrintable(QString::number(wall.elapsed() - before)));
    }

    // Every request of both listeners fails while the drop lasts, and is served again after.
    void dropAllFailsEveryRequestForItsLength()
    {
        setPlan(R"({"drop_all": 3})");
        QElapsedTimer wall;
        wall.start();
        QCOMPARE(get(segmentUrl(-1)), 0);
        QCOMPARE(get(segmentUrl(2)), 0);
        QCOMPARE(get(m_server.fileOrigin() + QStringLiteral("/resources/none/none.pdf")), 0);
        QVERIFY(m_server.log().contains("Dropped"));
        QVERIFY(wall.elapsed() < 3000);
        QTRY_COMPARE_WITH_TIMEOUT(get(segmentUrl(-1)), 200, 6000);
        QVERIFY2(wall.elapsed() >= 2500, qPrintable(QString::number(wall.elapsed())));
        QCOMPARE(get(segmentUrl(2)), 200);
        QCOMPARE(get(m_server.fileOrigin() + QStringLiteral("/resources/none/none.pdf")), 404);
    }

    // A stream's variants, a folder down, get the faults of the stream: "hls" spoils their
    // playlists and segments, "hls_segment" only the segments.
    void faultsReachVariants_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::newRow("hls, variant playlist") << QByteArray(R"({"hls": "500"})") << "720p/index.m3u8" << 500;
        QTest::newRow("hls, variant segment") << QByteArray(R"({"hls": "500"})") << "720p/seg000.ts" << 500;
        QTest::newRow("hls_segment, variant segment")
            << QByteArray(R"({"hls_segment": "503"})") << "720p/seg000.ts" << 503;
        QTest::newRow("hls_segment, variant playlist")
            << QByteArray(R"({"hls_segment": "503"})") << "720p/index.m3u8" << 200;
        QTest::newRow("hls refuse, variant segment") << QByteArray(R"({"hls": "refuse"})") << "720p/seg000.ts" << 0;
    }
    void faultsReachVariants()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, file);
        QFETCH(int, status);
        setPlan(plan);
        QCOMPARE(get(m_server.apiOrigin() + QStringLiteral("/media/hls/paced/") + file), status);
    }

    // A slow line: the whole reply at its rate, however large; a playlist, being small, comes
    // at once; a change of plan lets the rest of a reply go at once.
    void slowServesAtTheLinesRate()
    {
        setPlan(R"({"hls": "slow"})");
        const QString large = m_server.apiOrigin() + QStringLiteral("/media/hls/paced/720p/seg000.ts");
        QElapsedTimer wall;
        wall.start();
        qint64 bytes = 0;
        QCOMPARE(get(large, &bytes), 200);
        QCOMPARE(bytes, kSlowSegmentBytes);
        QVERIFY2(wall.elapsed() >= 2500 && wall.elapsed() < 5000, qPrintable(QString::number(wall.elapsed())));

        wall.restart();
        QCOMPARE(get(segmentUrl(-1)), 200);
        QVERIFY2(wall.elapsed() < 1500, qPrintable(QString::number(wall.elapsed())));

        QNetworkRequest request{QUrl(large)};
        request.setSslConfiguration(m_ssl);
        QNetworkReply *reply = m_nam.get(request);
        QVERIFY(QTest::qWaitFor([reply] { return reply->bytesAvailable() > 0; }, 5000));
        wall.restart();
        setPlan({});
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        QVERIFY2(wall.elapsed() < 1500, qPrintable(QString::number(wall.elapsed())));
        QCOMPARE(qint64(reply->readAll().size()), kSlowSegmentBytes);
        reply->deleteLater();
    }

private:
    // -1: the playlist.
    QString segmentUrl(int index) const
    {
        const QString base = m_server.apiOrigin() + QStringLiteral("/media/hls/paced/");
        return index < 0 ? base + QStringLiteral("index.m3u8")
                         : base + QStringLiteral("seg%1.ts").arg(index, 3, 10, QLatin1Char('0'));
    }

    void setPlan(const QByteArray &plan)
    {
        QFile file(m_plan);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(plan);
    }

    // The status of a GET; 0 when no reply came. bytes: the length of the body received.
    int get(const QString &url, qint64 *bytes = nullptr)
    {
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(m_ssl);
        request.setTransferTimeout(15000);
        QNetworkReply *reply = m_nam.get(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000))
            qWarning() << "no reply from" << reply->url();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (bytes)
            *bytes = reply->readAll().size();
        reply->deleteLater();
        return status;
    }

    QTemporaryDir m_dir;
    QString m_media;
    QString m_plan;
    test::DemoServerProcess m_server;
    QNetworkAccessManager m_nam;
    QSslConfiguration m_ssl;
};

QTEST_GUILESS_MAIN(TestDemoFaults)
#include "tst_demo_faults.moc"
