#pragma once
// The protocol layer wired to an in-process TLS test server, in virtual time: the first layer
// of the test fixtures (protocol, then session, then monitoring), each built on the one below.

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "protocol/ApiConfig.h"
#include "protocol/DeviceInfoProvider.h"
#include "support/FakePlatformInfo.h"
#include "support/LogCapture.h"
#include "support/TestServer.h"

#include <QTcpServer>
#include <functional>
#include <memory>

namespace varnelo {
class Preferences;
class SecureStore;
} // namespace varnelo

namespace varnelo::test {

inline BuildSettings settingsFor(const QString &apiOrigin,
                                 const QString &fileOrigin = QStringLiteral("https://127.0.0.1:1"))
{
    const QString text =
        QStringLiteral(
            R"({"baseUrl":"%1","documentFileOrigin":"%2",)"
            R"("loginPathToken":"LoginTokenLoginTokenLoginTokenLoginTokenLoginTokenLoginTokenLogi",)"
            R"("syncPathToken":"SyncTokenSyncTokenSyncTokenSyncTokenSyncTokenSyncTokenSyncTokenSy",)"
            R"("lastPlayPathToken":"LastPlayTokenLastPlayTokenLastPlayTokenLastPlayTokenLastPlayToke",)"
            R"("printDocumentPathToken":"PrintTokenPrintTokenPrintTokenPrintTokenPrintTokenPrintTokenPrin",)"
            R"("tabletDocumentPathToken":"TabletTokenTabletTokenTabletTokenTabletTokenTabletTokenTabletTok"})")
            .arg(apiOrigin, fileOrigin);
    QString error;
    auto settings = BuildSettings::fromJson(text.toUtf8(), QStringLiteral("/"), &error);
    if (!settings)
        qFatal("test settings: %s", qPrintable(error));
    return *settings;
}

// A loopback port nobody listens on.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // nobody listens once probe is gone
}

// How a fixture's services reach their server.
struct ProtocolSetup
{
    // The build settings, given the origin of the fixture's own test server.
    std::function<BuildSettings(const QString &testServerOrigin)> settings = [](const QString &origin) {
        return settingsFor(origin);
    };
    // Whether the HTTP client trusts the test server's CA, besides any CA the settings name.
    bool trustTestServer = true;
    // The stores the session services keep their data in; the fixture's in-memory ones when not
    // given. A test that looks at what reaches the disk gives the platform's own.
    SecureStore *secureStore = nullptr;
    Preferences *preferences = nullptr;
};

// Settings that do not depend on the test server, such as a demo server's.
inline ProtocolSetup fixedSettings(BuildSettings settings)
{
    return {.settings = [settings](const QString &) { return settings; }};
}

struct ProtocolFixture
{
    explicit ProtocolFixture(ProtocolSetup setup = {})
        : settings(setup.settings(server.origin()))
        , http(clock, settings.extraCaCertificates()
                          + (setup.trustTestServer ? TestServer::caCertificates() : QList<QSslCertificate>()))
    { }

    LogCapture log;
    TestServer server;
    VirtualClock clock;
    BuildSettings settings;
    HttpClient http;
    FakePlatformInfo platform;
    ApiConfig apiConfig{settings};
    DeviceInfoProvider deviceInfo{platform};
};

} // namespace varnelo::test
