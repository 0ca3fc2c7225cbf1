/*
 * Runs network probes one after another and gathers their outcomes into one JSON tree that is both
 * returned and summarised. runAllTests awaits the five tests in turn, files each result under its
 * own key and then logs the line that summary builds from the finished tree. The tests share the
 * injected HTTP client, the build settings and the base URL, but pass nothing to each other, so
 * each can also be run alone. A failed request, lookup or connection becomes a map with a false
 * flag and an "error" text, so the suite goes on to the next test.
 */
#include "session/NetworkDebugger.h"

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "platform/Connectivity.h"
#include "protocol/ApiConfig.h"
#include "protocol/ApiEncoder.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUrl>
#include <coroutine>
#include <exception>
#include <memory>

namespace varnelo {

namespace {

// Gives the text for "error_type". It is asked only after a lookup that yielded nothing usable, so
// NoError here means the lookup ended without an error but also without an address, hence
// "NoAddress".
QString hostInfoErrorName(QHostInfo::HostInfoError error)
{
    switch (error) {
    case QHostInfo::NoError:
        return QStringLiteral("NoAddress");
    case QHostInfo::HostNotFound:
        return QStringLiteral("HostNotFound");
    case QHostInfo::UnknownError:
        break;
    }
    return QStringLiteral("UnknownError");
}

// A two-way choice: whatever is not IPv6, a null address included, reads "IPv4".
QString familyName(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
}

// Takes a copy, because clearing the scope changes the address and the callers still hold theirs
// as const.
QString addressText(QHostAddress address)
{
    address.setScopeId(QString()); // "fe80::1%eth0" -> "fe80::1": the interface is listed beside it
    return address.toString();
}

// Must be called only with the failure of a response whose ok() was false. withType adds
// "error_type"; the public sites leave it out and report the text alone.
Json failedProbe(const HttpFailure &failure, bool withType)
{
    Json out = Json::object();
    out["success"] = false;
    out["error"] = json::str(failure.text);
    if (withType)
        out["error_type"] = json::str(failure.typeName);
    return out;
}

HttpHeaders probeHeaders() { return {{"Content-Type", "application/json"}, {"User-Agent", ApiConfig::kUserAgent}}; }

// Searches depth first and stops at the first hit. For {"http_package": {"success": false},
// "http_client": {"success": true}} the outer object has no "success" of its own, the first child
// gives false and the second gives true, so one working client is enough for the whole test.
bool anySuccess(const Json &value)
{
    if (value.is_object()) {
        // The type is checked before the value is read, so a "success" that holds a string or a
        // number does not count. A false one does not end the search either: the nested values are
        // still visited.
        if (const Json *s = json::find(value, "success"); s && s->is_boolean() && s->get<bool>())
            return true;
        for (const auto &item : value)
            if (anySuccess(item))
                return true;
    } else if (value.is_array()) {
        for (const auto &item : value)
            if (anySuccess(item))
                return true;
    }
    return false;
}
} // namespace

// Keeps references only, so the four objects must outlive the debugger, and the debugger must
// outlive a test that is still suspended, since the tests use these members again after each wait.
NetworkDebugger::NetworkDebugger(HttpClient &http, const BuildSettings &settings, const ApiConfig &api, Clock &clock)
    : m_http(http)
    , m_settings(settings)
    , m_api(api)
    , m_clock(clock)
{ }

QString NetworkDebugger::timestamp() const { return datetime::isoLocal(m_clock.now()); }

// Each test is awaited before the next one starts, so their waiting times add up: several dead
// hosts can each cost the full probe time-out of 10 seconds.
QCoro::Task<Json> NetworkDebugger::runAllTests()
{
    logs::network(QStringLiteral("🔍 Starting comprehensive network tests..."));
    Json suite = Json::object();
    suite["test_suite"] = "Network Connectivity Debug";
    suite["timestamp"] = json::str(timestamp());
    suite["os_name"] = "Other";
    Json tests = Json::object();
    tests["basic_connectivity"] = co_await testBasicConnectivity();
    tests["dns_resolution"] = co_await testDnsResolution();
    tests["alternative_hosts"] = co_await testAlternativeHosts();
    tests["network_interfaces"] = co_await getNetworkInterfaces();
    tests["auth_endpoint"] = co_await testAuthEndpoint();
    // Moved into the suite before summary runs, because summary looks for the results under
    // "tests".
    suite["tests"] = std::move(tests);
    logs::network(QStringLiteral("📊 Network tests completed"));
    logs::network(QStringLiteral("Summary: ") + summary(suite));
    co_return suite;
}

// Two tests, one with a nested success and "Auth Endpoint" with "success" false, give "Passed: 1,
// Failed: 1 (Issues: Auth Endpoint)". A suite without a "tests" object gives "Passed: 0, Failed:
// 0".
QString NetworkDebugger::summary(const Json &suite)
{
    int passed = 0;
    QStringList issues;
    if (const Json *tests = json::find(suite, "tests"); tests && tests->is_object()) {
        for (const auto &test : *tests) {
            // Only "success" counts. The resolver entries of the DNS test carry "reachable"
            // instead, so that test passes or fails on the lookup of the server's own name.
            if (anySuccess(test)) {
                ++passed;
            } else {
                // The readable "test_name" is preferred to the key under "tests"; a result without
                // a string there is still counted, as "Unknown test".
                const Json *name = json::find(test, "test_name");
                issues.append(name && name->is_string() ? json::text(*name) : QStringLiteral("Unknown test"));
            }
        }
    }
    QString text = QStringLiteral("Passed: %1, Failed: %2").arg(passed).arg(issues.size());
    if (!issues.isEmpty())
        text += QStringLiteral(" (Issues: ") + issues.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

// Asks the server twice, through the shared client and through a fresh one, and records both
// outcomes side by side under "http_package" and "http_client". Neither outcome keeps the other
// request from being made.
QCoro::Task<Json> NetworkDebugger::testBasicConnectivity()
{
    Json result = Json::object();
    result["test_name"] = "Basic Connectivity";
    result["timestamp"] = json::str(timestamp());
    const QString base = m_api.baseUrl();
    logs::network(QStringLiteral("Testing basic connectivity to ") + Log::maskUrl(base) + QStringLiteral("..."));

    // Any status means the server answered.
    const HttpResponse viaClient = co_await m_http.get(QUrl(base + QLatin1Char('/')), probeHeaders(), kProbeTimeoutMs);
    Json first = Json::object();
    if (viaClient.ok()) {
        first["success"] = true;
        first["status_code"] = viaClient.status;
        first["response_time_ms"] = viaClient.elapsedMs;
        // Counts the UTF-16 units of the decoded text, not the bytes received: a body of one "é"
        // in UTF-8 is two bytes but has length 1.
        first["response_length"] = viaClient.bodyText().size();
        logs::network(
            QStringLiteral("✅ Server answered with status %1 in %2 ms").arg(viaClient.status).arg(viaClient.elapsedMs));
    } else {
        // The failure may be dereferenced here because this branch is reached only when ok() is
        // false.
        first = failedProbe(*viaClient.failure, true);
        logs::network(QStringLiteral("❌ Server request failed: ") + viaClient.failure->text);
    }
    result["http_package"] = std::move(first);

    // A second, separate client with its own connections: tells a broken shared client
    // apart from a broken network. Its body is read as UTF-8 whatever the server declares.
    Json second = Json::object();
    {
        // Gets the same extra CA certificates as the shared client, so that a difference between
        // the two results does not merely come from a different set of trusted roots. The block
        // ends the client's life as soon as its result is recorded.
        HttpClient separate(m_clock, m_http.extraCaCertificates());
        const HttpResponse viaSeparate = co_await separate.get(QUrl(base), probeHeaders(), kProbeTimeoutMs);
        if (viaSeparate.ok()) {
            second["success"] = true;
            second["status_code"] = viaSeparate.status;
            second["response_time_ms"] = viaSeparate.elapsedMs;
            second["response_length"] = QString::fromUtf8(viaSeparate.body).size();
            logs::network(QStringLiteral("✅ Separate client: status %1 in %2 ms")
                              .arg(viaSeparate.status)
                              .arg(viaSeparate.elapsedMs));
        } else {
            second = failedProbe(*viaSeparate.failure, true);
            logs::network(QStringLiteral("❌ Separate client request failed: ") + viaSeparate.failure->text);
        }
    }
    result["http_client"] = std::move(second);
    co_return result;
}

// Has two independent parts: the lookup of the server's name through the system resolver, then a
// TCP connection to each configured resolver. The second part runs even when the first fails,
// which helps to tell a naming problem from a missing network.
QCoro::Task<Json> NetworkDebugger::testDnsResolution()
{
    Json result = Json::object();
    result["test_name"] = "DNS Resolution";
    result["timestamp"] = json::str(timestamp());

    // Only the host part can be looked up; scheme, port and path of the base URL are dropped.
    const QString host = QUrl(m_api.baseUrl()).host();
    logs::network(QStringLiteral("Testing DNS resolution for ") + host);
    // Started right before the lookup and read right after it, so the logging and the building of
    // the result are not part of the measured time.
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QHostInfo info = co_await lookupHost(host);
    const qint64 elapsed = stopwatch.elapsed();
    Json primary = Json::object();
    // Both conditions are needed: a lookup can end without an error and still bring an empty
    // address list, which is treated as a failure below.
    if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty()) {
        primary["success"] = true;
        primary["hostname"] = json::str(host);
        primary["resolution_time_ms"] = elapsed;
        Json addresses = Json::array();
        for (const QHostAddress &address : info.addresses()) {
            Json entry = Json::object();
            entry["address"] = json::str(addressText(address));
            entry["type"] = json::str(familyName(address));
            addresses.push_back(std::move(entry));
            logs::network(QStringLiteral("✅ Resolved address: ") + addressText(address) + QStringLiteral(" (")
                          + familyName(address) + QLatin1Char(')'));
        }
        primary["addresses"] = std::move(addresses);
    } else {
        // With NoError there is no useful error string to show, so the text is composed here;
        // otherwise the resolver's own message is passed on.
        const QString error =
            info.error() == QHostInfo::NoError ? QStringLiteral("No address found for ") + host : info.errorString();
        primary["success"] = false;
        primary["error"] = json::str(error);
        primary["error_type"] = json::str(hostInfoErrorName(info.error()));
        logs::network(QStringLiteral("❌ DNS resolution failed: ") + error);
    }
    result["primary_dns"] = std::move(primary);

    Json alternatives = Json::object();
    for (const BuildSettings::Resolver &resolver : m_settings.diagnosticResolvers) {
        logs::network(QStringLiteral("Testing connectivity to ") + resolver.name + QStringLiteral(" (")
                      + resolver.address + QStringLiteral(")..."));
        Json entry = Json::object();
        QString error;
        QHostAddress address;
        // Accepts numeric addresses only, so reaching a resolver never depends on the name
        // resolution that is being diagnosed. Text that does not parse becomes this entry's error
        // and no socket is opened.
        if (!address.setAddress(resolver.address)) {
            error = QStringLiteral("Invalid address: ") + resolver.address;
        } else {
            // No time-out of our own: the system's connect time-out applies.
            QTcpSocket socket;
            socket.connectToHost(address, m_dnsPort);
            // Waits for the outcome without blocking the event loop. A state change may be just a
            // step on the way, from HostLookupState to ConnectingState for example, so the state
            // is tested again after each signal. A connection that has already failed skips the
            // loop.
            while (socket.state() == QAbstractSocket::HostLookupState
                   || socket.state() == QAbstractSocket::ConnectingState)
                co_await qCoro(&socket, &QAbstractSocket::stateChanged);
            // Being connected is all this probe asks for; no DNS query is sent. Any other final
            // state means that the attempt failed, and the socket holds the reason.
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.close();
            else
                error = socket.errorString();
        }
        // An empty error text is the mark of success for both ways to fail above, the unparsable
        // address and the refused or timed-out connection.
        if (error.isEmpty()) {
            entry["reachable"] = true;
            entry["dns_server"] = json::str(resolver.address);
            logs::network(QStringLiteral("✅ ") + resolver.name + QStringLiteral(" reachable"));
        } else {
            entry["reachable"] = false;
            entry["dns_server"] = json::str(resolver.address);
            entry["error"] = json::str(error);
            logs::network(QStringLiteral("❌ ") + resolver.name + QStringLiteral(" unreachable: ") + error);
        }
        // The resolver's name is the key, so names in the settings must be unique: with two equal
        // names only the later entry remains.
        alternatives[json::str(resolver.name)] = std::move(entry);
    }
    result["alternative_dns"] = std::move(alternatives);
    co_return result;
}

// Requests the configured public sites through the shared client. If these answer while the server
// does not, the trouble lies with the server or the way to it rather than with the connection as a
// whole.
QCoro::Task<Json> NetworkDebugger::testAlternativeHosts()
{
    Json result = Json::object();
    result["test_name"] = "Alternative Hosts";
    result["timestamp"] = json::str(timestamp());
    for (const BuildSettings::Site &site : m_settings.diagnosticSites) {
        logs::network(QStringLiteral("Testing connectivity to ") + site.name + QStringLiteral("..."));
        const HttpHeaders headers{{"User-Agent", ApiConfig::kUserAgent}};
        const HttpResponse response = co_await m_http.get(QUrl(site.url), headers, kProbeTimeoutMs);
        Json entry = Json::object();
        if (response.ok()) {
            entry["success"] = true;
            entry["status_code"] = response.status;
            entry["response_time_ms"] = response.elapsedMs;
            logs::network(
                QStringLiteral("✅ %1: status %2 in %3 ms").arg(site.name).arg(response.status).arg(response.elapsedMs));
        } else {
            entry = failedProbe(*response.failure, false);
            logs::network(QStringLiteral("❌ ") + site.name + QStringLiteral(": ") + response.failure->text);
        }
        // Site entries sit beside "test_name" and "timestamp" in the same object, so a site must
        // not carry one of those names, nor the name of another site.
        result[json::str(site.name)] = std::move(entry);
    }
    co_return result;
}

// Reads the local interfaces without sending anything. It awaits nothing; it is a coroutine so
// that runAllTests can treat it like the other tests.
QCoro::Task<Json> NetworkDebugger::getNetworkInterfaces()
{
    Json result = Json::object();
    result["test_name"] = "Network Interfaces";
    result["timestamp"] = json::str(timestamp());
    try {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        Json list = Json::array();
        for (const QNetworkInterface &netInterface : interfaces) {
            Json entry = Json::object();
            entry["name"] = json::str(netInterface.name());
            Json addresses = Json::array();
            for (const QNetworkAddressEntry &addressEntry : netInterface.addressEntries()) {
                const QHostAddress ip = addressEntry.ip();
                Json address = Json::object();
                address["address"] = json::str(addressText(ip));
                address["type"] = json::str(familyName(ip));
                address["isLoopback"] = ip.isLoopback();
                address["isLinkLocal"] = ip.isLinkLocal();
                address["isMulticast"] = ip.isMulticast();
                addresses.push_back(std::move(address));
            }
            entry["addresses"] = std::move(addresses);
            list.push_back(std::move(entry));
        }
        logs::network(QStringLiteral("✅ Found %1 network interfaces").arg(interfaces.size()));
        // Stored only once the list is complete, so an exception on the way leaves "error" and no
        // partial "interfaces".
        result["interfaces"] = std::move(list);
    } catch (const std::exception &e) {
        result["error"] = e.what();
        logs::network(QStringLiteral("❌ Listing network interfaces failed: ") + QString::fromUtf8(e.what()));
    }
    co_return result;
}

// Posts a dummy form body without credentials to the login URL. The aim is to learn whether the
// endpoint answers, so the reply is recorded but not interpreted as a login.
QCoro::Task<Json> NetworkDebugger::testAuthEndpoint()
{
    Json result = Json::object();
    result["test_name"] = "Auth Endpoint";
    result["timestamp"] = json::str(timestamp());
    const QString url = m_api.loginUrl(ApiEncoder::hexStringWithLittleEncode(m_settings.authProbeAppVersion));
    // The masked form goes into both the log and the result; the full URL is used only for the
    // request itself.
    const QString maskedUrl = Log::maskUrl(url);
    logs::network(QStringLiteral("Testing auth endpoint: ") + maskedUrl);
    const HttpResponse response = co_await m_http.post(QUrl(url), ApiConfig::defaultHeaders(),
                                                       QByteArrayLiteral("test=connection"), kProbeTimeoutMs);
    if (response.ok()) {
        const QString body = response.bodyText();
        result["success"] = true;
        result["url"] = json::str(maskedUrl);
        result["status_code"] = response.status;
        result["response_time_ms"] = response.elapsedMs;
        result["response_length"] = body.size();
        // At most the first 200 characters, which keeps a long error page from filling the result;
        // a shorter body is kept whole. "response_length" still tells the full length.
        result["response_preview"] = json::str(body.left(200));
        logs::network(QStringLiteral("✅ Auth endpoint reachable"));
    } else {
        result["success"] = false;
        result["error"] = json::str(response.failure->text);
        result["error_type"] = json::str(response.failure->typeName);
        logs::network(QStringLiteral("❌ Auth endpoint test failed: ") + response.failure->text);
    }
    co_return result;
}

} // namespace varnelo
