// What the log makes of secrets inside addresses and replies: a line may name an address the
// server sent (a chapter's video, a document link) or quote a reply, and neither may carry
// user info, a query, a path token or a login token into the console.

#include "core/Log.h"
#include "support/LogCapture.h"

#include <QLoggingCategory>
#include <QTest>
#include <QThread>

using namespace varnelo;

Q_LOGGING_CATEGORY(lcTestNetwork, "varnelo.test.network")

namespace {
const QString kPathToken = QStringLiteral("Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4zAb3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z");
} // namespace

class TestLogMasking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maskUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        QTest::newRow("plain") << "https://media.example.test/hls/a/index.m3u8"
                               << "https://media.example.test/hls/a/index.m3u8";
        QTest::newRow("port kept") << "https://127.0.0.1:8443/x.m3u8"
                                   << "https://127.0.0.1:8443/x.m3u8";
        QTest::newRow("user and password") << "https://student:s3cret@media.example.test/a.m3u8"
                                           << "https://***@media.example.test/a.m3u8";
        QTest::newRow("user alone") << "https://student@media.example.test:444/a.m3u8"
                                    << "https://***@media.example.test:444/a.m3u8";
        QTest::newRow("empty password") << "https://student:@h.test/"
                                        << "https://***@h.test/";
        QTest::newRow("query") << "https://h.test/a.m3u8?token=s3cret&x=1"
                               << "https://h.test/a.m3u8?<query>";
        QTest::newRow("path token") << "https://h.test/" + kPathToken + "/1.7.0"
                                    << "https://h.test/<64 chars>/1.7.0";
        QTest::newRow("all of them") << "https://u:p@h.test/" + kPathToken + "?k=v#frag"
                                     << "https://***@h.test/<64 chars>?<query>";
        QTest::newRow("IPv6 host") << "https://u:p@[::1]:8443/a"
                                   << "https://***@[::1]:8443/a";
        QTest::newRow("not an address") << "http://exa mple.test:xx/"
                                        << "<invalid url>";
    }
    void maskUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(Log::maskUrl(url), masked);
    }

    // A library's message naming addresses anywhere in its text.
    void maskAddresses()
    {
        const QString text = QStringLiteral("Opening 'https://u:pw@h.test/") + kPathToken
                             + QStringLiteral("/seg1.ts?sig=abc' failed; retrying http://v:pw2@other.test/k.key now");
        const QString masked = Log::maskAddresses(text);
        QCOMPARE(masked, QStringLiteral("Opening 'https://***@h.test/<64 chars>/seg1.ts?<query>' failed; retrying "
                                        "http://***@other.test/k.key now"));
        for (const char *secret : {"pw", "sig=abc", "u:", "v:"})
            QVERIFY2(!masked.contains(QLatin1String(secret)), secret);
    }

    // A reply logged whole: its secrets are masked wherever they sit, an address's user info too.
    void maskJsonHidesSecretsInReplies()
    {
        const Json reply = {
            {"Data",
             {{"login_token", "|tok123|"},
              {"password", "pw1"},
              {"list", Json::array({Json{{"chapter_video_path", "https://student:pw2@h.test/a/index.m3u8"}},
                                    Json{{"chapter_video_path", "https://h.test/b/index.m3u8?x=1"}}, "|framed9|",
                                    "mail@h.test"})}}}};
        const Json masked = Log::maskJson(reply)["Data"];
        QCOMPARE(json::text(masked["login_token"]), QStringLiteral("<8 chars>"));
        QCOMPARE(json::text(masked["password"]), QStringLiteral("***"));
        QCOMPARE(json::text(masked["list"][0]["chapter_video_path"]),
                 QStringLiteral("https://***@h.test/a/index.m3u8"));
        // Only an address with user info is rewritten: the rest of a reply stays as the server sent it.
        QCOMPARE(json::text(masked["list"][1]["chapter_video_path"]),
                 QStringLiteral("https://h.test/b/index.m3u8?x=1"));
        QCOMPARE(json::text(masked["list"][2]), QStringLiteral("<9 chars>"));
        QCOMPARE(json::text(masked["list"][3]), QStringLiteral("mail@h.test"));
    }

    // Masking walks a value only as deep as a reply may nest: deeper parts are cut off.
    void maskJsonIsBoundedByTheReadersDepth()
    {
        Json deep = Json::array();
        for (int i = 0; i < 2 * json::kMaxDepth; ++i)
            deep = Json::array({std::move(deep)});
        const Json masked = Log::maskJson(Json::object({{"login_token", "|abcdef|"}, {"Data", deep}}));
        QCOMPARE(json::text(masked["login_token"]), QStringLiteral("<8 chars>"));
        const Json *at = &masked["Data"];
        int levels = 1; // the object
        for (; at->is_array(); at = &at->front())
            ++levels;
        QCOMPARE(levels, json::kMaxDepth);
        QCOMPARE(json::text(*at), QStringLiteral("<nested too deep>"));
    }

    // Qt's own messages (a TLS warning naming an address, QML's warnings) are lines of our log:
    // masked like ours, and in order with them, also when they come from another thread.
    void qtMessagesJoinTheLogMasked()
    {
        test::LogCapture log;
        const QtMessageHandler before = Log::captureQtMessages();
        Log::line(QStringLiteral("first"));
        qWarning("fetching https://student:s3cret@video.example/stream.m3u8?token=abc failed");
        qCDebug(lcTestNetwork) << "connected";
        QThread *worker = QThread::create([] { qWarning("from a worker"); });
        worker->start();
        worker->wait();
        delete worker;
        Log::line(QStringLiteral("before the worker's turn"));
        QTRY_COMPARE(log.lines().size(), 5);
        qInstallMessageHandler(before);
        QCOMPARE(
            log.lines(),
            (QStringList{QStringLiteral("first"),
                         QStringLiteral("[Qt] warning fetching https://***@video.example/stream.m3u8?<query> failed"),
                         QStringLiteral("[Qt] varnelo.test.network: connected"),
                         QStringLiteral("before the worker's turn"), QStringLiteral("[Qt] warning from a worker")}));
        QVERIFY(log.lineWithSecret({QStringLiteral("s3cret"), QStringLiteral("token=abc")}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLogMasking)
#include "tst_log_masking.moc"
