/*
 * Runs the network diagnostics against a local TLS server and checks the JSON report they return,
 * the log lines and the one-line summary drawn from the report. The settings given to a fixture
 * decide which sites, resolvers and base address are probed, so a test can make the probes succeed
 * or fail on the same machine. Some tests run the complete suite, others a single probe whose
 * result has the form of one entry in the suite. The clock is virtual: timestamps stay at its
 * start instant until a test advances it, which the time-out test does.
 */
#include "protocol/ApiEncoder.h"
#include "session/NetworkDebugger.h"
#include "support/Async.h"
#include "support/ProtocolFixture.h"

#include <QTcpServer>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
const QString kLoginPathToken = QStringLiteral("Lg7QmW2xR9tK4pZs8VbN3cYh6JfD1uEaLg7QmW2xR9tK4pZs8VbN3cYh6JfD1uEa");
// The start instant of the fixture's clock. It is the expected value of every timestamp checked
// here, because the test that compares them does not advance the clock.
const char *kStart = "2026-01-15T10:00:00.000";
// The issues are listed in the order in which the tests stand in the report, so a changed order
// breaks this text too.
const QString kAllFailed = QStringLiteral("Passed: 0, Failed: 5 (Issues: Basic Connectivity, DNS Resolution, "
                                          "Alternative Hosts, Network Interfaces, Auth Endpoint)");

// The base address, the sites and the resolvers vary between tests; the rest is constant. Rejected
// settings end the run through qFatal, as no fixture can be built without them.
BuildSettings makeSettings(const QString &baseUrl, const Json &sites, const Json &resolvers)
{
    Json s = {
        {"baseUrl", json::str(baseUrl)},
        {"loginPathToken", json::str(kLoginPathToken)},
        {"syncPathToken", "S"},
        {"lastPlayPathToken", "L"},
        {"documentFileOrigin", "https://127.0.0.1:1"},
        {"printDocumentPathToken", "P"},
        {"tabletDocumentPathToken", "T"},
        {"diagnostics", {{"publicSites", sites}, {"dnsResolvers", resolvers}, {"authProbeAppVersion", "windows|1.7"}}}};
    QString error;
    auto settings = BuildSettings::fromJson(json::dumpUtf8(s), QString(), &error);
    if (!settings)
        qFatal("test settings rejected: %s", qPrintable(error));
    return *settings;
}

// The debugger against the local TLS server, with a local listener standing in for the
// resolvers' port 53.
struct Fixture : ProtocolFixture
{
    // The settings function ignores the origin it is offered, because the test passes its own base
    // address. It captures by reference, so it is valid only as long as the constructor's
    // arguments are.
    Fixture(const QString &baseUrl, const Json &sites, const Json &resolvers, quint16 dnsPort)
        : ProtocolFixture({.settings = [&](const QString &) { return makeSettings(baseUrl, sites, resolvers); }})
    {
        debugger.setDnsProbePort(dnsPort);
    }

    // Built from members of the base class. Those are constructed before this one and destroyed
    // after it, so they exist for the debugger's whole lifetime.
    NetworkDebugger debugger{http, settings, apiConfig, clock};
};

// Json compared as its text: readable on failure, and QCOMPARE cannot take Json itself.
QString dumped(const Json &value) { return json::dump(value); }

// Returns the keys in the object's own order, so the comparisons check the layout of the report
// and not just which keys it has.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(json::qstr(it.key()));
    return keys;
}

Json site(const QString &name, const QString &url) { return {{"name", json::str(name)}, {"url", json::str(url)}}; }
Json resolver(const QString &name, const QString &address)
{
    return {{"name", json::str(name)}, {"address", json::str(address)}};
}
} // namespace

class TestNetworkDebugger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Four of the five tests pass. The interface list counts as failed although it is filled,
    // because its entry has no "success" value and the summary counts a test as passed only where
    // it finds one that is true.
    void workingLocalSetupFailsOnlyTheInterfaceList()
    {
        TestServer server;
        server.replyWith(TestReply::json({{"ok", true}}));
        QTcpServer resolverPort;
        // Port 0 lets the system choose a free port. Listening is all that is needed: the
        // operating system completes the TCP connection, and nothing here answers a DNS query.
        QVERIFY(resolverPort.listen(QHostAddress::LocalHost, 0));
        Fixture f(server.origin(),
                  Json::array({site("Local A", server.origin() + "/a"), site("Local B", server.origin() + "/b")}),
                  Json::array({resolver("Resolver A", "127.0.0.1")}), resolverPort.serverPort());

        const Json suite = await(f.debugger.runAllTests(), 30000);
        const QString summary = QStringLiteral("Passed: 4, Failed: 1 (Issues: Network Interfaces)");
        QCOMPARE(NetworkDebugger::summary(suite), summary);
        QVERIFY(f.log.has("[Network] 🔍 Starting comprehensive network tests..."));
        QVERIFY(f.log.has("[Network] 📊 Network tests completed"));
        QVERIFY(f.log.has("[Network] Summary: " + summary));

        QCOMPARE(keysOf(suite), QStringList({"test_suite", "timestamp", "os_name", "tests"}));
        QCOMPARE(dumped(suite.at("test_suite")), dumped(Json("Network Connectivity Debug")));
        QCOMPARE(dumped(suite.at("timestamp")), dumped(Json(kStart)));
        QCOMPARE(dumped(suite.at("os_name")), dumped(Json("Other")));
        const Json &tests = suite.at("tests");
        QCOMPARE(keysOf(tests), QStringList({"basic_connectivity", "dns_resolution", "alternative_hosts",
                                             "network_interfaces", "auth_endpoint"}));
        for (const Json &test : tests) {
            // The test name and the timestamp open every entry; what follows differs from test to
            // test and is checked one by one below.
            QCOMPARE(keysOf(test).mid(0, 2), QStringList({"test_name", "timestamp"}));
            QCOMPARE(dumped(test.at("timestamp")), dumped(Json(kStart)));
        }

        const Json &basic = tests.at("basic_connectivity");
        for (const char *probe : {"http_package", "http_client"}) {
            QCOMPARE(keysOf(basic.at(probe)),
                     QStringList({"success", "status_code", "response_time_ms", "response_length"}));
            QCOMPARE(dumped(basic.at(probe).at("status_code")), dumped(Json(200)));
            QCOMPARE(dumped(basic.at(probe).at("response_length")), dumped(Json(11))); // {"ok":true}
        }

        const Json &dns = tests.at("dns_resolution");
        // The base address is a literal IP address, so it resolves to itself and the list of
        // addresses has exactly one entry.
        QCOMPARE(dumped(dns.at("primary_dns").at("success")), dumped(Json(true)));
        QCOMPARE(dumped(dns.at("primary_dns").at("hostname")), dumped(Json("127.0.0.1")));
        QCOMPARE(dumped(dns.at("primary_dns").at("addresses")),
                 dumped(Json::array({{{"address", "127.0.0.1"}, {"type", "IPv4"}}})));
        QCOMPARE(dumped(dns.at("alternative_dns")),
                 dumped(Json({{"Resolver A", {{"reachable", true}, {"dns_server", "127.0.0.1"}}}})));
        QVERIFY(f.log.has("[Network] Testing DNS resolution for 127.0.0.1"));
        QVERIFY(f.log.has("[Network] Testing connectivity to Resolver A (127.0.0.1)..."));

        const Json &hosts = tests.at("alternative_hosts");
        QCOMPARE(keysOf(hosts), QStringList({"test_name", "timestamp", "Local A", "Local B"}));
        QCOMPARE(keysOf(hosts.at("Local A")), QStringList({"success", "status_code", "response_time_ms"}));
        QVERIFY(f.log.has("[Network] Testing connectivity to Local B..."));

        const Json &interfaces = tests.at("network_interfaces");
        QCOMPARE(keysOf(interfaces), QStringList({"test_name", "timestamp", "interfaces"}));
        // The interfaces differ between machines, so the test looks only for the loopback address,
        // on whichever interface it is listed.
        bool loopbackListed = false;
        for (const Json &entry : interfaces.at("interfaces"))
            for (const Json &address : entry.at("addresses"))
                loopbackListed |= address.at("address") == "127.0.0.1" && address.at("isLoopback") == true;
        QVERIFY(loopbackListed);
        QVERIFY(f.log.has(
            QStringLiteral("[Network] ✅ Found %1 network interfaces").arg(interfaces.at("interfaces").size())));

        // The login endpoint with the fixed probe version, the probe body and the default headers.
        const QString version = ApiEncoder::hexStringWithLittleEncode("windows|1.7");
        // The path token is a secret, so the report and the log show the masked address. The
        // request itself goes to the full path, which is compared with the server's record further
        // down.
        const QString maskedUrl = Log::maskUrl(server.origin() + "/" + kLoginPathToken + "/" + version);
        const Json &auth = tests.at("auth_endpoint");
        QCOMPARE(keysOf(auth), QStringList({"test_name", "timestamp", "success", "url", "status_code",
                                            "response_time_ms", "response_length", "response_preview"}));
        QCOMPARE(dumped(auth.at("url")), dumped(Json(json::str(maskedUrl))));
        QCOMPARE(dumped(auth.at("response_preview")), dumped(Json(R"({"ok":true})")));
        QVERIFY(f.log.has("[Network] Testing auth endpoint: " + maskedUrl));
        QVERIFY(f.log.has("[Network] ✅ Auth endpoint reachable"));

        // Requests 0 and 1 are the two basic probes, 2 and 3 the two sites, and 4 the login
        // endpoint. The DNS and interface tests send none to this server. The indexes below rely
        // on this order.
        QCOMPARE(server.requestCount(), 5);
        QCOMPARE(server.requests().at(0).path, QByteArray("/"));
        QCOMPARE(server.requests().at(0).header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(server.requests().at(1).path, QByteArray("/"));
        QCOMPARE(server.requests().at(2).header("User-Agent"), QByteArray("varnelo-Online/1.7"));
        const TestRequest &probe = server.requests().at(4);
        QCOMPARE(probe.method, QByteArray("POST"));
        QCOMPARE(QString::fromLatin1(probe.path), "/" + kLoginPathToken + "/" + version);
        QCOMPARE(probe.body, QByteArray("test=connection"));
        QCOMPARE(probe.header("Accept"), QByteArray("application/json"));
        QCOMPARE(f.log.lineWithSecret({kLoginPathToken}), QString());
    }

    // The counterpart of the test above. One closed port serves both as a site and as the
    // resolvers' port, and the base address uses the reserved .invalid domain, which does not
    // resolve. The third resolver is a name and not an address, and must be reported in the same
    // form as the unreachable ones.
    void nothingReachableFailsAllFive()
    {
        const quint16 closed = closedPort();
        Fixture f("https://no-such-host.invalid",
                  Json::array({site("Closed port", QStringLiteral("https://127.0.0.1:%1/").arg(closed)),
                               site("Unknown name", "https://no-such-host.invalid/")}),
                  Json::array({resolver("Resolver A", "127.0.0.1"), resolver("Resolver B", "127.0.0.2"),
                               resolver("Not an address", "dns.invalid")}),
                  closed);

        const Json suite = await(f.debugger.runAllTests(), 30000);
        QCOMPARE(NetworkDebugger::summary(suite), kAllFailed);
        QVERIFY(f.log.has("[Network] Summary: " + kAllFailed));

        const Json &tests = suite.at("tests");
        for (const char *probe : {"http_package", "http_client"})
            QCOMPARE(keysOf(tests.at("basic_connectivity").at(probe)), QStringList({"success", "error", "error_type"}));
        const Json &primary = tests.at("dns_resolution").at("primary_dns");
        QCOMPARE(keysOf(primary), QStringList({"success", "error", "error_type"}));
        QCOMPARE(dumped(primary.at("success")), dumped(Json(false)));
        const Json &resolvers = tests.at("dns_resolution").at("alternative_dns");
        QCOMPARE(keysOf(resolvers), QStringList({"Resolver A", "Resolver B", "Not an address"}));
        for (const Json &entry : resolvers) {
            QCOMPARE(keysOf(entry), QStringList({"reachable", "dns_server", "error"}));
            QCOMPARE(dumped(entry.at("reachable")), dumped(Json(false)));
        }
        // Sites report a failure without "error_type", unlike the basic probes, the primary DNS
        // lookup and the login endpoint.
        for (const char *name : {"Closed port", "Unknown name"})
            QCOMPARE(keysOf(tests.at("alternative_hosts").at(name)), QStringList({"success", "error"}));
        QCOMPARE(keysOf(tests.at("auth_endpoint")),
                 QStringList({"test_name", "timestamp", "success", "error", "error_type"}));
    }

    // The probes ask whether a server answers, not whether it likes the request, so 404 and 500
    // are successes and the status is just recorded.
    void anyStatusCountsAsReachable_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void anyStatusCountsAsReachable()
    {
        QFETCH(int, status);
        TestServer server;
        server.replyWith(TestReply::text("no such page", status, "Whatever"));
        Fixture f(server.origin(), Json::array({site("Local", server.origin() + "/")}), Json::array(), closedPort());

        const Json basic = await(f.debugger.testBasicConnectivity());
        for (const char *probe : {"http_package", "http_client"}) {
            QCOMPARE(dumped(basic.at(probe).at("success")), dumped(Json(true)));
            QCOMPARE(dumped(basic.at(probe).at("status_code")), dumped(Json(status)));
        }
        const Json hosts = await(f.debugger.testAlternativeHosts());
        QCOMPARE(dumped(hosts.at("Local").at("success")), dumped(Json(true)));
        const Json auth = await(f.debugger.testAuthEndpoint());
        QCOMPARE(dumped(auth.at("success")), dumped(Json(true)));
        QCOMPARE(dumped(auth.at("status_code")), dumped(Json(status)));
    }

    // One length above the limit, one exactly at it and one below, where the preview is the whole
    // body.
    void authPreviewIsTheFirst200Characters_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("previewLength");
        QTest::newRow("500 characters") << 500 << 200;
        QTest::newRow("exactly 200") << 200 << 200;
        QTest::newRow("shorter") << 37 << 37;
    }
    void authPreviewIsTheFirst200Characters()
    {
        QFETCH(int, length);
        QFETCH(int, previewLength);
        // Thai letters: three bytes each, so characters and bytes differ.
        QString body;
        // Cycles through 40 consecutive letters starting at U+0E01. 500 of them make 1500 bytes,
        // yet the expected length is 500. A cut after 200 bytes would keep 66 letters and split
        // the next, where the preview must hold 200 whole ones.
        for (int i = 0; i < length; ++i)
            body += QChar(0x0E01 + i % 40);
        TestServer server;
        server.replyWith(TestReply::text(body.toUtf8()));
        Fixture f(server.origin(), Json::array(), Json::array(), closedPort());

        const Json auth = await(f.debugger.testAuthEndpoint());
        QCOMPARE(dumped(auth.at("response_length")), dumped(Json(length)));
        QCOMPARE(dumped(auth.at("response_preview")), dumped(Json(json::str(body.left(previewLength)))));
    }

    void httpsProbesGiveUpAfterTenSeconds()
    {
        TestServer server;
        server.replyWith(TestReply::hold());
        Fixture f(server.origin(), Json::array(), Json::array(), closedPort());

        auto pending = start(f.debugger.testBasicConnectivity());
        // The two probes run one after the other, each with its own time limit. One millisecond
        // before the limit the request count is unchanged and the call is pending; the last
        // millisecond ends the probe, which brings on the second request or, after that, the
        // result.
        for (int request = 1; request <= 2; ++request) {
            QVERIFY(waitUntil([&] { return server.requestCount() == request; }));
            f.clock.advance(NetworkDebugger::kProbeTimeoutMs - 1);
            QCOMPARE(server.requestCount(), request);
            QVERIFY(!pending.done());
            f.clock.advance(1);
        }
        QVERIFY(waitUntil([&] { return pending.done(); }));
        for (const char *probe : {"http_package", "http_client"}) {
            QCOMPARE(dumped(pending.value().at(probe).at("success")), dumped(Json(false)));
            QCOMPARE(dumped(pending.value().at(probe).at("error_type")), dumped(Json("DeadlineExceeded")));
        }
    }

    // A test passes if "success" with the boolean true stands anywhere below it, even in a list
    // inside nested objects. "reachable", the text "true" and the number 1 do not count. A test
    // without a name is listed as "Unknown test", and one without any "success" counts as failed.
    void summaryLooksAtAnyDepth_data()
    {
        QTest::addColumn<QByteArray>("tests");
        QTest::addColumn<QString>("summary");
        QTest::newRow("success deep inside")
            << QByteArray(R"({"a":{"test_name":"A","x":{"y":[{"success":true}]}}})") << "Passed: 1, Failed: 0";
        QTest::newRow("reachable is no success")
            << QByteArray(R"({"a":{"test_name":"A","r":{"reachable":true}},"b":{"test_name":"B","success":true}})")
            << "Passed: 1, Failed: 1 (Issues: A)";
        QTest::newRow("success must be true")
            << QByteArray(R"({"a":{"test_name":"A","success":"true","n":{"success":1}}})")
            << "Passed: 0, Failed: 1 (Issues: A)";
        QTest::newRow("unnamed test") << QByteArray(R"({"a":{"success":false},"b":{"test_name":"B"}})")
                                      << "Passed: 0, Failed: 2 (Issues: Unknown test, B)";
    }
    void summaryLooksAtAnyDepth()
    {
        QFETCH(QByteArray, tests);
        QFETCH(QString, summary);
        // The summary needs nothing but the "tests" object, so the rows leave out the rest of a
        // report and no fixture is required.
        QCOMPARE(NetworkDebugger::summary(Json({{"tests", *json::parse(tests)}})), summary);
    }
};

// A QCoreApplication is enough, as nothing here opens a window. The moc file follows because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestNetworkDebugger)
#include "tst_network_debugger.moc"
