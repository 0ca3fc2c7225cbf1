#pragma once
// A fixed suite of network tests (server reachability, name resolution, public sites and
// resolvers, interfaces, the login endpoint) whose results the login hands to the screen when
// the server's name cannot be resolved. Every probe records its own failure; nothing throws.

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace varnelo {

class ApiConfig;
class Clock;
class HttpClient;
struct BuildSettings;

class NetworkDebugger
{
public:
    static constexpr qint64 kProbeTimeoutMs = 10000;
    static constexpr quint16 kDnsPort = 53;

    NetworkDebugger(HttpClient &http, const BuildSettings &settings, const ApiConfig &api, Clock &clock);

    // "test_suite", "timestamp", "os_name", "tests" (the five results below, in this order).
    QCoro::Task<Json> runAllTests();

    QCoro::Task<Json> testBasicConnectivity();
    QCoro::Task<Json> testDnsResolution();
    QCoro::Task<Json> testAlternativeHosts();
    QCoro::Task<Json> getNetworkInterfaces();
    QCoro::Task<Json> testAuthEndpoint();

    // "Passed: p, Failed: f" plus " (Issues: names)" when any failed. A test passed when its
    // own "success" is true or any object nested in it, at any depth, has "success" true.
    static QString summary(const Json &suite);

    // The resolvers are probed on the DNS port; tests point this at a local listener, since
    // port 53 cannot be bound there.
    void setDnsProbePort(quint16 port) { m_dnsPort = port; }

private:
    QString timestamp() const;

    HttpClient &m_http;
    const BuildSettings &m_settings;
    const ApiConfig &m_api;
    Clock &m_clock;
    quint16 m_dnsPort = kDnsPort;
};

} // namespace varnelo
