#pragma once
// The protocol layer wired to an in-process TLS test server, in virtual time.

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "protocol/ApiConfig.h"
#include "protocol/DeviceInfoProvider.h"
#include "support/FakePlatformInfo.h"
#include "support/TestServer.h"

#include <memory>

namespace varnelo::test {

inline BuildSettings settingsFor(const QString &apiOrigin, const QString &fileOrigin = QStringLiteral("https://127.0.0.1:1"))
{
    const QString text = QStringLiteral(R"({"baseUrl":"%1","documentFileOrigin":"%2",)"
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

struct ProtocolFixture
{
    TestServer server;
    VirtualClock clock;
    BuildSettings settings = settingsFor(server.origin());
    HttpClient http{clock, TestServer::caCertificates()};
    FakePlatformInfo platform;
    ApiConfig apiConfig{settings};
    DeviceInfoProvider deviceInfo{platform};
};

} // namespace varnelo::test
