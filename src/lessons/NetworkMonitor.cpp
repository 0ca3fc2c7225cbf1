/*
 * Keeps one connected flag up to date from two sources: the system's connection reports and a
 * timed name lookup of the probe host. initialize() takes the current report, subscribes to later
 * ones and starts the timer, whose ticks run checkReachability(). A report sets the flag directly;
 * a lookup can lower it, but raises it again only when the last report has no None entry. Once
 * m_disposed is set, reports and lookups still under way return without touching the flag.
 */
#include "lessons/NetworkMonitor.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Gate.h"
#include "core/LogChannels.h"

#include <exception>
#include <memory>

namespace varnelo {

NetworkMonitor::NetworkMonitor(Connectivity &connectivity, Clock &clock, QString probeHost, HostLookup lookup,
                               QObject *parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_clock(clock)
    , m_probeHost(std::move(probeHost))
    , m_lookup(lookup ? std::move(lookup) : HostLookup(lookupHost))
{ }

NetworkMonitor::~NetworkMonitor()
{
    // The subscription must not outlive us; the timer is our child.
    QObject::disconnect(m_connectivitySubscription);
}

void NetworkMonitor::initialize()
{
    if (m_disposed)
        return;
    try {
        m_connectivityResults = m_connectivity.current();
        // One None entry is enough to count as offline, even beside other kinds; an empty list
        // counts as connected.
        m_isNetworkConnected = !m_connectivityResults.contains(ConnectionKind::None);
        // A second call replaces the earlier subscription; with both alive, each report would be
        // handled twice.
        QObject::disconnect(m_connectivitySubscription);
        m_connectivitySubscription =
            connect(&m_connectivity, &Connectivity::changed, this, &NetworkMonitor::onConnectivityChanged);
        startNetworkHealthCheck();
        Q_EMIT changed();
        logs::networkMonitor(QStringLiteral("📶 Network monitoring initialized - Status: ")
                             + connectionKindsText(m_connectivityResults));
    } catch (const std::exception &e) {
        logs::networkMonitor(QStringLiteral("❌ Failed to initialize network monitoring: ") + failureText(e));
    }
}

void NetworkMonitor::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so a lookup still waiting at its gate finds it when it wakes.
    m_disposed = true;
    try {
        QObject::disconnect(m_connectivitySubscription);
        if (m_healthCheckTimer)
            delete m_healthCheckTimer.data();
        logs::networkMonitor(QStringLiteral("✅ Network monitoring cleaned up"));
    } catch (const std::exception &e) {
        logs::networkMonitor(QStringLiteral("⚠️ Error cleaning up network monitoring: ") + failureText(e));
    }
}

void NetworkMonitor::onConnectivityChanged(const QList<ConnectionKind> &kinds)
{
    if (m_disposed)
        return;
    m_connectivityResults = kinds;
    m_isNetworkConnected = !kinds.contains(ConnectionKind::None);
    if (m_isNetworkConnected) {
        logs::networkMonitor(QStringLiteral("✅ Network restored: ") + connectionKindsText(kinds));
        // The count covers loss reports in a row: two with None give 2, and the next one without
        // it goes back to 0. Failed lookups are not counted.
        m_networkLostCount = 0;
    } else {
        logs::networkMonitor(QStringLiteral("❌ Network lost: ") + connectionKindsText(kinds));
        ++m_networkLostCount;
    }
    Q_EMIT changed();
}

void NetworkMonitor::startNetworkHealthCheck()
{
    if (m_healthCheckTimer)
        delete m_healthCheckTimer.data();
    // The tick starts a run without awaiting it; the run's 5 s limit ends well within the 60 s
    // period.
    m_healthCheckTimer = m_clock.every(kHealthCheckPeriodMs, this, [this] {
        if (!m_disposed)
            checkReachability();
    });
}

QCoro::Task<> NetworkMonitor::checkReachability()
{
    struct Outcome
    {
        bool timedOut = false;
        QHostInfo info;
    };
    QPointer<NetworkMonitor> self(this);
    // Held jointly with the lookup, which may still be running when this coroutine has finished.
    auto outcome = std::make_shared<Outcome>();
    Gate answered;

    std::unique_ptr<ClockTimer> deadline(m_clock.createTimer());
    deadline->setSingleShot(true);
    // Whichever of deadline and lookup opens the gate first decides the outcome; the other finds
    // it open and writes nothing.
    connect(deadline.get(), &ClockTimer::timeout, deadline.get(), [answered, outcome] {
        if (answered.isOpen())
            return;
        outcome->timedOut = true;
        answered.open();
    });
    deadline->start(kLookupTimeoutMs);
    // The lookup runs on by itself; when it answers after the deadline, nobody listens.
    [](HostLookup lookup, QString host, Gate answered, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        // Everything used here is a parameter and so lives in the coroutine's frame; captures
        // would vanish with the temporary lambda.
        QHostInfo info = co_await lookup(host);
        if (answered.isOpen())
            co_return;
        outcome->info = std::move(info);
        answered.open();
    }(m_lookup, m_probeHost, answered, outcome);
    co_await answered;

    // The monitor may have been deleted during the wait, so self is tested before any member is
    // read.
    if (!self || m_disposed)
        co_return;
    if (outcome->timedOut || outcome->info.error() != QHostInfo::NoError) {
        setConnected(false);
        co_return;
    }
    const QList<QHostAddress> addresses = outcome->info.addresses();
    const bool reachable = !addresses.isEmpty() && !addresses.first().isNull();
    if (!reachable && m_isNetworkConnected) {
        logs::networkMonitor(QStringLiteral("⚠️ Network connected but no internet"));
        setConnected(false);
    } else if (reachable && !m_isNetworkConnected && !m_connectivityResults.contains(ConnectionKind::None)) {
        // A name that resolves while the system still reports None does not raise the flag.
        logs::networkMonitor(QStringLiteral("✅ Internet connection restored"));
        setConnected(true);
    }
}

void NetworkMonitor::setConnected(bool connected)
{
    if (m_isNetworkConnected == connected)
        return;
    m_isNetworkConnected = connected;
    Q_EMIT changed();
}

} // namespace varnelo
