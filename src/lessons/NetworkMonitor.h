#pragma once
// Watches the network while the lesson screen is shown: the connections the system reports,
// and every minute whether the probe host's name still resolves (the system's report alone
// says "connected" on a network without internet). Feeds the log and the screen's state.

#include "core/Clock.h"
#include "platform/Connectivity.h"

#include <QCoro/QCoroTask>
#include <QHostInfo>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace varnelo {

class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kHealthCheckPeriodMs = 60000;
    static constexpr qint64 kLookupTimeoutMs = 5000;

    using HostLookup = std::function<QCoro::Task<QHostInfo>(QString host)>;

    // lookup: name resolution (the system's resolver in the application; tests give their own).
    NetworkMonitor(Connectivity &connectivity, Clock &clock, QString probeHost, HostLookup lookup,
                   QObject *parent = nullptr);
    ~NetworkMonitor() override;

    // Reads the current connections, follows their changes and starts the minute check.
    void initialize();
    // Stops both; later reports and lookups change nothing.
    void dispose();

    bool isNetworkConnected() const { return m_isNetworkConnected; }
    const QList<ConnectionKind> &connectivityResults() const { return m_connectivityResults; }
    int networkLostCount() const { return m_networkLostCount; }
    bool isChecking() const { return m_healthCheckTimer != nullptr; }

    // One run of the minute check: looks the probe host up, waiting at most 5 s.
    QCoro::Task<> checkReachability();

Q_SIGNALS:
    void changed();

private:
    void onConnectivityChanged(const QList<ConnectionKind> &kinds);
    void startNetworkHealthCheck();
    void setConnected(bool connected);

    Connectivity &m_connectivity;
    Clock &m_clock;
    QString m_probeHost;
    HostLookup m_lookup;
    bool m_isNetworkConnected = true;
    QList<ConnectionKind> m_connectivityResults{ConnectionKind::None};
    int m_networkLostCount = 0;
    QMetaObject::Connection m_connectivitySubscription;
    QPointer<ClockTimer> m_healthCheckTimer;
    bool m_disposed = false;
};

} // namespace varnelo
