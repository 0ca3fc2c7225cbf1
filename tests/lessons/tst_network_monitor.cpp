// The lesson screen's network watch, with a stand-in for the system's connection report and
// a name lookup the test answers by hand: no real host is ever looked up.

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "core/Gate.h"
#include "lessons/FakeConnectivity.h"
#include "lessons/NetworkMonitor.h"
#include "support/LogCapture.h"

#include <QHostAddress>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Lookups wait until the test answers them.
struct ScriptedLookup
{
    // The waiting lookup holds a copy of its entry while the test answers the one in the vector.
    // Both copies therefore have to reach the same state: info does so through its shared pointer,
    // and opening either copy's gate must release the waiter.
    struct Pending
    {
        QString host;
        Gate answered;
        std::shared_ptr<QHostInfo> info = std::make_shared<QHostInfo>();
    };
    std::vector<Pending> pending;

    NetworkMonitor::HostLookup function()
    {
        // The function keeps a pointer to this object, so the ScriptedLookup has to outlive the
        // monitor using it. The tests ensure this by declaring it first.
        return [this](QString host) -> QCoro::Task<QHostInfo> {
            pending.push_back(Pending{host, Gate(), std::make_shared<QHostInfo>()});
            // A copy rather than a reference, because a later lookup may make the vector
            // reallocate while this one is suspended.
            Pending p = pending.back();
            co_await p.answered;
            co_return *p.info;
        };
    }
    // Answers the most recent lookup, so at least one must have been made. Entries are not removed
    // afterwards, which makes the size of pending the number of lookups made so far.
    void answer(QList<QHostAddress> addresses, QHostInfo::HostInfoError error = QHostInfo::NoError)
    {
        Pending &p = pending.back();
        p.info->setAddresses(addresses);
        p.info->setError(error);
        // The result has to be complete before the gate opens, since the waiting lookup returns it
        // on resuming. Draining then lets the resumed work finish, so a test can check the monitor
        // straight after answering.
        p.answered.open();
        VirtualClock::drain();
    }
};

const QHostAddress kAddress(QStringLiteral("203.0.113.7"));

} // namespace

class TestNetworkMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only a report of no connection counts as disconnected; an unknown kind gets the benefit of
    // the doubt. The status text lists the kinds in lower case, in report order, joined by a comma
    // and a space.
    void startsFromTheSystemReport_data()
    {
        QTest::addColumn<QList<ConnectionKind>>("kinds");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("status");
        QTest::newRow("wifi") << QList<ConnectionKind>{ConnectionKind::Wifi} << true << "[wifi]";
        QTest::newRow("none") << QList<ConnectionKind>{ConnectionKind::None} << false << "[none]";
        QTest::newRow("unknown counts as connected")
            << QList<ConnectionKind>{ConnectionKind::Unknown} << true << "[unknown]";
        QTest::newRow("two kinds") << QList<ConnectionKind>{ConnectionKind::Ethernet, ConnectionKind::Wifi} << true
                                   << "[ethernet, wifi]";
    }
    void startsFromTheSystemReport()
    {
        QFETCH(QList<ConnectionKind>, kinds);
        QFETCH(bool, connected);
        QFETCH(QString, status);
        VirtualClock clock;
        FakeConnectivity connectivity;
        connectivity.kinds = kinds;
        ScriptedLookup lookup;
        NetworkMonitor monitor(connectivity, clock, "probe.example", lookup.function());
        LogCapture log;
        monitor.initialize();
        QCOMPARE(monitor.isNetworkConnected(), connected);
        QCOMPARE(monitor.connectivityResults(), kinds);
        QVERIFY(log.has("[NetworkMonitor] 📶 Network monitoring initialized - Status: " + status));
    }

    void followsTheSystemReport()
    {
        VirtualClock clock;
        FakeConnectivity connectivity;
        ScriptedLookup lookup;
        NetworkMonitor monitor(connectivity, clock, "probe.example", lookup.function());
        monitor.initialize();
        LogCapture log;

        connectivity.report({ConnectionKind::None});
        QVERIFY(!monitor.isNetworkConnected());
        QCOMPARE(monitor.networkLostCount(), 1);
        connectivity.report({ConnectionKind::None});
        // A repeated loss is counted again rather than ignored: two reports of None give 1, then
        // 2. The first connected report sets the count back to 0 and logs a single restored line.
        QCOMPARE(monitor.networkLostCount(), 2);
        connectivity.report({ConnectionKind::Mobile});
        QVERIFY(monitor.isNetworkConnected());
        QCOMPARE(monitor.networkLostCount(), 0);
        QCOMPARE(log.lines(),
                 (QStringList{"[NetworkMonitor] ❌ Network lost: [none]", "[NetworkMonitor] ❌ Network lost: [none]",
                              "[NetworkMonitor] ✅ Network restored: [mobile]"}));

        // Gone: reports change nothing, the minute check has stopped.
        monitor.dispose();
        QVERIFY(log.has("[NetworkMonitor] ✅ Network monitoring cleaned up"));
        connectivity.report({ConnectionKind::None});
        // After disposal the last state stays readable: still connected from the Mobile report,
        // despite the None that followed.
        QVERIFY(monitor.isNetworkConnected());
        // Three full periods, so a check that was still running would have left lookups in
        // pending.
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs * 3);
        QVERIFY(lookup.pending.empty());
    }

    void minuteCheck()
    {
        VirtualClock clock;
        FakeConnectivity connectivity;
        ScriptedLookup lookup;
        NetworkMonitor monitor(connectivity, clock, "probe.example", lookup.function());
        monitor.initialize();
        LogCapture log;

        // The first lookup comes a minute after the start, for the configured host.
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs - 1);
        QVERIFY(lookup.pending.empty());
        // The last millisecond completes the period. Together with the empty list just before,
        // this pins the first lookup to exactly one period after initialize.
        clock.advance(1);
        QCOMPARE(lookup.pending.size(), size_t(1));
        QCOMPARE(lookup.pending.back().host, QStringLiteral("probe.example"));

        // No address while the system says connected: no internet.
        lookup.answer({});
        // The lookup itself succeeded, with no error set; the empty address list alone is enough
        // to count as offline.
        QVERIFY(!monitor.isNetworkConnected());
        QVERIFY(log.has("[NetworkMonitor] ⚠️ Network connected but no internet"));

        // An address again: restored.
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs);
        // The system report has not changed in the meantime, so it is the lookup alone that brings
        // the connection back.
        lookup.answer({kAddress});
        QVERIFY(monitor.isNetworkConnected());
        QVERIFY(log.has("[NetworkMonitor] ✅ Internet connection restored"));

        // A failed lookup: not connected, without a line of its own.
        log.clear();
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs);
        lookup.answer({}, QHostInfo::HostNotFound);
        QVERIFY(!monitor.isNetworkConnected());
        QCOMPARE(log.lines(), QStringList());

        // A lookup that answers while the system reports no connection restores nothing.
        connectivity.report({ConnectionKind::None});
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs);
        lookup.answer({kAddress});
        QVERIFY(!monitor.isNetworkConnected());
        // The restored line from the earlier step was removed by the clear above, so a match here
        // could only come from this last lookup.
        QVERIFY(!log.has("[NetworkMonitor] ✅ Internet connection restored"));
    }

    void lookupTimesOutAfterFiveSeconds()
    {
        VirtualClock clock;
        FakeConnectivity connectivity;
        ScriptedLookup lookup;
        NetworkMonitor monitor(connectivity, clock, "probe.example", lookup.function());
        monitor.initialize();
        // Starts the lookup and leaves it unanswered. The timeout counts from this moment, so the
        // state must hold for one millisecond less than the limit and change on the next.
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs);
        clock.advance(NetworkMonitor::kLookupTimeoutMs - 1);
        QVERIFY(monitor.isNetworkConnected());
        clock.advance(1);
        // Lets the work woken by the timeout run before the state is read.
        VirtualClock::drain();
        QVERIFY(!monitor.isNetworkConnected());
        // The late answer is not listened to.
        lookup.answer({kAddress});
        QVERIFY(!monitor.isNetworkConnected());
    }

    void lookupAnsweringAfterDisposalChangesNothing()
    {
        VirtualClock clock;
        FakeConnectivity connectivity;
        ScriptedLookup lookup;
        // Held by pointer so the test can destroy the monitor while the clock, the connectivity
        // and the lookup it was given are still alive.
        auto monitor = std::make_unique<NetworkMonitor>(connectivity, clock, "probe.example", lookup.function());
        monitor->initialize();
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs);
        monitor->dispose();
        // An empty answer would normally turn the state to not connected, so a state that is still
        // connected shows the answer was ignored.
        lookup.answer({});
        QVERIFY(monitor->isNetworkConnected());
        // Nor after the monitor itself is gone.
        clock.advance(NetworkMonitor::kHealthCheckPeriodMs);
        monitor.reset();
        // Nothing is checked after these two calls; they give a leftover timer or report
        // subscription the chance to call into the destroyed monitor, which must not happen.
        clock.advance(NetworkMonitor::kLookupTimeoutMs);
        connectivity.report({ConnectionKind::None});
    }

    void failingSystemReportIsLogged()
    {
        VirtualClock clock;
        FakeConnectivity connectivity;
        connectivity.fail = true;
        ScriptedLookup lookup;
        NetworkMonitor monitor(connectivity, clock, "probe.example", lookup.function());
        LogCapture log;
        monitor.initialize();
        QVERIFY(
            log.has("[NetworkMonitor] ❌ Failed to initialize network monitoring: connectivity service unavailable"));
        // Without a usable report the monitor counts as connected, so a broken system service does
        // not by itself present the student as offline.
        QVERIFY(monitor.isNetworkConnected());
    }

    // An absent key and an empty value both lead to the default host; a non-empty name is taken as
    // it stands.
    void probeHostFromTheSettings_data()
    {
        QTest::addColumn<QString>("entry"); // the settings key, as JSON
        QTest::addColumn<QString>("host");
        QTest::newRow("named") << R"(,"reachabilityProbeHost":"probe.example.net")"
                               << "probe.example.net";
        QTest::newRow("absent") << ""
                                << "example.com";
        QTest::newRow("empty") << R"(,"reachabilityProbeHost":"")"
                               << "example.com";
    }
    void probeHostFromTheSettings()
    {
        QFETCH(QString, entry);
        QFETCH(QString, host);
        // The entry is spliced in before the closing brace, which is why a non-empty one brings
        // its own leading comma. The absent row adds nothing, so its object ends right after the
        // last path token.
        const QString text = R"({"baseUrl":"https://127.0.0.1:1","documentFileOrigin":"https://127.0.0.1:2",)"
                             R"("loginPathToken":"L","syncPathToken":"S","lastPlayPathToken":"P",)"
                             R"("printDocumentPathToken":"D1","tabletDocumentPathToken":"D2")"
                             + entry + "}";
        QString error;
        const auto settings = BuildSettings::fromJson(text.toUtf8(), "/", &error);
        // Checked before the dereference below; on failure the parser's own error text becomes the
        // test's message.
        QVERIFY2(settings, qPrintable(error));
        QCOMPARE(settings->reachabilityProbeHost, host);
    }

    void platformReportIsNullSafe()
    {
        // Whatever this machine has (a backend or none), the report is a usable list.
        QtConnectivity connectivity;
        // The kinds depend on the machine, so the test asks for no more than one entry of any
        // kind.
        QVERIFY(!connectivity.current().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetworkMonitor)
#include "tst_network_monitor.moc"
