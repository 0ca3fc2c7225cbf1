/*
 * Checks the two ways of encoding form fields, then runs HttpClient against a TestServer on this
 * machine to see how replies, redirects, failures, deadlines and cancelling come back. The network
 * tests each build their own clock and client, and the client is given the test server's CA
 * certificates so that it accepts the server. Deadlines run on a VirtualClock that moves only when
 * a test advances it. A request either is awaited to its end or is started and left open while the
 * test moves the clock or cancels it.
 */
#include "core/Clock.h"
#include "core/FormEncoding.h"
#include "core/HttpClient.h"
#include "support/Async.h"
#include "support/TestServer.h"

#include <QTcpServer>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

class TestHttpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The two encodings differ in the space, which is + in a form and %20 in a URI component, and
    // in the marks ! ~ ' ( ) which only the form escapes.
    void formEncoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("uriComponent");
        QTest::newRow("plain") << "abc123" << QByteArray("abc123") << QByteArray("abc123");
        QTest::newRow("space") << "a b" << QByteArray("a+b") << QByteArray("a%20b");
        QTest::newRow("reserved") << "a&b=c+d/e?" << QByteArray("a%26b%3Dc%2Bd%2Fe%3F")
                                  << QByteArray("a%26b%3Dc%2Bd%2Fe%3F");
        QTest::newRow("token frame") << "|xy|" << QByteArray("%7Cxy%7C") << QByteArray("%7Cxy%7C");
        QTest::newRow("unreserved marks")
            << "-_.*!~'()" << QByteArray("-_.*%21%7E%27%28%29") << QByteArray("-_.*!~'()");
        // Escaping works on UTF-8 bytes, so this one character becomes three escapes.
        QTest::newRow("thai") << QString::fromUtf8("ก") << QByteArray("%E0%B8%81") << QByteArray("%E0%B8%81");
        QTest::newRow("json") << R"({"a":1.0})" << QByteArray("%7B%22a%22%3A1.0%7D")
                              << QByteArray("%7B%22a%22%3A1.0%7D");
    }
    void formEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, uriComponent);
        QCOMPARE(FormEncoding::encode({{"k", value}}), "k=" + form);
        QCOMPARE(FormEncoding::encodeUriComponents({{"k", value}}), "k=" + uriComponent);
        // Decoding is checked against the form encoding only. It must turn + back into a space but
        // %2B into a plus sign, or "a b" and "c+d" would not come back as they were.
        QCOMPARE(FormEncoding::value(FormEncoding::decode("k=" + form), "k"), value);
    }

    void uriFormLeavesOutEmptyValuesAndKeepsOrder()
    {
        // The keys are out of alphabetical order on purpose of the check: b must still come before
        // c. The empty a is left out by one encoding and kept as "a=" by the other.
        const FormFields fields{{"b", "1"}, {"a", ""}, {"c", "x y"}};
        QCOMPARE(FormEncoding::encodeUriComponents(fields), QByteArray("b=1&c=x%20y"));
        QCOMPARE(FormEncoding::encode(fields), QByteArray("b=1&a=&c=x+y"));
    }

    void postSendsHeadersAndBodyAndReadsReply()
    {
        VirtualClock clock;
        TestServer server;
        server.setHandler([](const TestRequest &) {
            // A status other than 200 and its own reason phrase show that both are taken from the
            // reply and that ok() also accepts 201.
            return TestReply::json({{"AppMessage", "Done!"}}, 201, "Created");
        });
        HttpClient http(clock, TestServer::caCertificates());
        // The last argument is the deadline in milliseconds on the virtual clock. Nothing advances
        // that clock here, so it cannot run out.
        const HttpResponse r = await(http.post(
            QUrl(server.origin() + "/p/q"),
            {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}}, "a=1&b=2", 60000));
        QVERIFY(r.ok());
        QCOMPARE(r.status, 201);
        QCOMPARE(r.reasonPhrase, QByteArray("Created"));
        QCOMPARE(r.bodyText(), QStringLiteral(R"({"AppMessage":"Done!"})"));
        QCOMPARE(server.requestCount(), 1);
        const TestRequest &req = server.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QByteArray("/p/q"));
        QCOMPARE(req.body, QByteArray("a=1&b=2"));
        QCOMPARE(req.header("Accept"), QByteArray("application/json"));
    }

    void bodyDecodedWithDeclaredCharset()
    {
        VirtualClock clock;
        TestServer server;
        // The single byte E9 is é in ISO-8859-1 but is not valid UTF-8, so the text comes out
        // right only if the declared charset is used.
        TestReply reply = TestReply::text(QByteArray("caf\xe9"), 200);
        reply.contentType = "text/plain; charset=ISO-8859-1";
        server.replyWith(reply);
        HttpClient http(clock, TestServer::caCertificates());
        const HttpResponse r = await(http.get(QUrl(server.origin() + "/"), {}));
        QCOMPARE(r.bodyText(), QString::fromUtf8("café"));
    }

    // A body of megabytes arrives in many pieces, each taken as it comes: it must come whole
    // and in order.
    void bigBodyArrivesWhole()
    {
        VirtualClock clock;
        TestServer server;
        // Left unfilled because the loop below writes every byte. The extra 7 bytes keep the size
        // from being a multiple of a usual buffer size, so the last piece is a short one.
        QByteArray body(3 * 1024 * 1024 + 7, Qt::Uninitialized);
        // i * 131 alone repeats every 256 bytes, so swapped blocks could go unnoticed. Adding i /
        // 4096 shifts each block of 4096: byte 0 is 0 and byte 4096 is 1.
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char((i * 131 + i / 4096) & 0xff);
        server.replyWith(TestReply::text(body, 200));
        HttpClient http(clock, TestServer::caCertificates());
        const HttpResponse r = await(http.get(QUrl(server.origin() + "/"), {}));
        QVERIFY(r.ok());
        // The size is compared first, so a lost piece shows as two numbers. The bytes are then
        // checked with QVERIFY, which keeps megabytes out of a failure message.
        QCOMPARE(r.body.size(), body.size());
        QVERIFY(r.body == body);
    }

    void redirectsAreNeverFollowed_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        // 307 and 308 ask a client to repeat the same method and body at the new address, so
        // following one would send the form a second time.
        QTest::newRow("POST 307 keeps the form") << QByteArray("POST") << 307 << QByteArray("Temporary Redirect");
        QTest::newRow("POST 308") << QByteArray("POST") << 308 << QByteArray("Permanent Redirect");
        QTest::newRow("POST 302") << QByteArray("POST") << 302 << QByteArray("Found");
        QTest::newRow("GET 301") << QByteArray("GET") << 301 << QByteArray("Moved Permanently");
        QTest::newRow("HEAD 302") << QByteArray("HEAD") << 302 << QByteArray("Found");
    }
    void redirectsAreNeverFollowed()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        VirtualClock clock;
        TestServer server;
        // The target would answer 200: following it would turn the 3xx into a success.
        const QByteArray target = server.origin().toUtf8() + "/elsewhere";
        server.setHandler([&](const TestRequest &request) {
            return request.path == "/elsewhere" ? TestReply::json({{"AppMessage", "Done!"}})
                                                : TestReply::redirect(status, reason, target);
        });
        HttpClient http(clock, TestServer::caCertificates());
        const QUrl url(server.origin() + "/login");
        // Any method other than POST and GET falls through to head(), so a new data row with
        // another method needs its own branch here.
        const HttpResponse r = await(method == "POST"  ? http.post(url, {}, "user_password=secret", 60000)
                                     : method == "GET" ? http.get(url, {})
                                                       : http.head(url));
        // ok() holds for a 3xx as well: it tells that a reply came without a failure, not that the
        // status is a success. Callers must look at status for that.
        QVERIFY(r.ok());
        QCOMPARE(r.status, status);
        QCOMPARE(r.reasonPhrase, reason);
        // One request, and that one for /login, shows that the target was not asked, even if the
        // reply handed back looks right.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.requests().first().path, QByteArray("/login"));
    }

    void failuresAreClassified()
    {
        VirtualClock clock;
        HttpClient http(clock, TestServer::caCertificates());

        // Nobody listens on a port we just closed.
        quint16 closedPort;
        {
            // Port 0 lets the system pick a free one. The number has to be read inside the block,
            // since probe is destroyed at its end and the port closed with it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        HttpResponse refused = await(http.get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort)), {}));
        QVERIFY(refused.failure);
        QCOMPARE(refused.failure->kind, HttpFailure::Kind::Connection);
        QVERIFY(refused.failure->isConnectionFailure());

        // The .invalid domain is reserved and never resolves, so the lookup fails whatever network
        // the test runs on. It has its own kind, apart from a refused connection.
        HttpResponse unresolvable = await(http.get(QUrl("https://no-such-host.invalid/"), {}));
        QVERIFY(unresolvable.failure);
        QCOMPARE(unresolvable.failure->kind, HttpFailure::Kind::HostLookup);
        QVERIFY(unresolvable.failure->text.contains("Failed host lookup"));

        TestServer server;
        // Here the server is reached but cuts the connection. That counts as the same kind as a
        // port where nobody listens.
        server.replyWith(TestReply::reset());
        HttpResponse reset = await(http.get(QUrl(server.origin() + "/"), {}));
        QVERIFY(reset.failure);
        QCOMPARE(reset.failure->kind, HttpFailure::Kind::Connection);
    }

    void untrustedCertificateIsRefused()
    {
        VirtualClock clock;
        TestServer server;
        HttpClient http(clock, QList<QSslCertificate>{}); // the test CA is not trusted here
        HttpResponse r = await(http.get(QUrl(server.origin() + "/"), {}));
        QVERIFY(r.failure);
        QCOMPARE(r.failure->kind, HttpFailure::Kind::Tls);
        // The TLS handshake fails before any HTTP is sent, so the server must not have seen a
        // request.
        QCOMPARE(server.requestCount(), 0);
    }

    void deadlineRunsOnTheClock()
    {
        VirtualClock clock;
        TestServer server;
        server.replyWith(TestReply::hold());
        HttpClient http(clock, TestServer::caCertificates());
        // Started and not awaited: the reply is held back, so the request can end only once the
        // test itself moves the clock.
        auto pending = start(http.post(QUrl(server.origin() + "/slow"), {}, "x", 15000));
        // The clock moves only after the request has reached the server, so the deadline is met by
        // a request that is truly waiting for its reply.
        QVERIFY(waitUntil([&] { return server.heldCount() == 1; }));
        // One millisecond short of the 15000 given above, so the request must still be open. The
        // next step of 1 reaches the deadline exactly.
        clock.advance(14999);
        QVERIFY(!pending.done());
        clock.advance(1);
        // The end may arrive through the event loop, so it is waited for and not expected straight
        // after advance().
        QVERIFY(waitUntil([&] { return pending.done(); }));
        QVERIFY(pending.value().failure);
        QCOMPARE(pending.value().failure->kind, HttpFailure::Kind::Deadline);
    }

    void cancelAllEndsEveryOpenRequest()
    {
        VirtualClock clock;
        TestServer server;
        server.replyWith(TestReply::hold());
        HttpClient http(clock, TestServer::caCertificates());
        // One request has no deadline and the other has 60000 ms, so cancelling is checked for
        // both sorts. The clock stands still, which leaves cancelAll() as the only thing here that
        // ends them.
        auto post = start(http.post(QUrl(server.origin() + "/a"), {}, "x"));
        auto head = start(http.head(QUrl(server.origin() + "/b"), {}, 60000));
        // Both must be held by the server first; cancelling earlier could hit a request that has
        // not yet gone out.
        QVERIFY(waitUntil([&] { return server.heldCount() == 2; }));
        http.cancelAll();
        QVERIFY(waitUntil([&] { return post.done() && head.done(); }));
        for (const HttpResponse &r : {post.value(), head.value()}) {
            QVERIFY(r.failure);
            QCOMPARE(r.failure->kind, HttpFailure::Kind::Cancelled);
        }
        // Cancelled requests must also leave the client's count, not just report their failure.
        QCOMPARE(http.requestsInFlight(), 0);
        // Requests after it go as usual.
        server.replyWith(TestReply::text("ok"));
        const HttpResponse later = await(http.get(QUrl(server.origin() + "/c"), {}, 5000));
        QVERIFY(later.ok());
        QCOMPARE(later.body, QByteArray("ok"));
    }

    void noDeadlineMeansWaiting()
    {
        VirtualClock clock;
        TestServer server;
        server.replyWith(TestReply::hold());
        HttpClient http(clock, TestServer::caCertificates());
        // The deadline argument is left out, which must mean no limit and not some default one.
        auto pending = start(http.post(QUrl(server.origin() + "/slow"), {}, "x"));
        QVERIFY(waitUntil([&] { return server.heldCount() == 1; }));
        // Ten minutes on the virtual clock pass at once, far beyond the deadlines used in the
        // other tests.
        clock.advance(10 * 60 * 1000);
        // A short real wait lets the event loop run, so an end set off by the clock would have
        // arrived before the check. The request is still open when the test returns; the locals
        // are then destroyed in reverse order, pending before the client and the client before the
        // server and clock.
        QTest::qWait(50);
        QVERIFY(!pending.done());
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
