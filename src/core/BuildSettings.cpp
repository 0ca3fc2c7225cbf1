/*
 * Turns a settings JSON text into a BuildSettings value, or into one error text for the first
 * check that fails. The strings are read first, then the origins and path tokens are checked, and
 * the optional blocks are filled in last without being able to fail the parse. The compiled-in
 * text takes the same path once, on first use, and a refusal there ends the process. Parsing only
 * works out the path of the extra CA file; its content is read on each call to
 * extraCaCertificates().
 */
#include "core/BuildSettings.h"

#include "core/Json.h"
#include "core/LogChannels.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace varnelo {

namespace {
// Passes an https scheme with a host, a port being allowed; any path fails, even a lone "/".
// Callers can therefore append a path that starts with "/" without doubling the slash.
bool isHttpsOrigin(const QString &url)
{
    const QUrl u(url);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty() && (u.path().isEmpty())
           && !url.endsWith(QLatin1Char('/'));
}
} // namespace

std::optional<BuildSettings> BuildSettings::fromJson(const QByteArray &text, const QString &baseDir, QString *error)
{
    // Stores the reason only if the caller passed somewhere to put it, so error may be null; the
    // empty optional lets each check fail in one return.
    auto fail = [error](const QString &why) -> std::optional<BuildSettings> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto root = json::parseObject(text);
    if (!root)
        return fail(QStringLiteral("settings are not a JSON object"));

    BuildSettings s;
    s.baseUrl = json::stringOf(*root, "baseUrl");
    s.loginPathToken = json::stringOf(*root, "loginPathToken");
    s.syncPathToken = json::stringOf(*root, "syncPathToken");
    s.lastPlayPathToken = json::stringOf(*root, "lastPlayPathToken");
    s.documentFileOrigin = json::stringOf(*root, "documentFileOrigin");
    s.printDocumentPathToken = json::stringOf(*root, "printDocumentPathToken");
    s.tabletDocumentPathToken = json::stringOf(*root, "tabletDocumentPathToken");
    s.passwordRecoveryUrl = json::stringOf(*root, "passwordRecoveryUrl");
    s.privacyPolicyUrl = json::stringOf(*root, "privacyPolicyUrl");
    s.termsUrl = json::stringOf(*root, "termsUrl");
    s.reachabilityProbeHost = json::stringOf(*root, "reachabilityProbeHost");
    // An empty name never resolves, which would read as "no internet" a minute into every lesson.
    if (s.reachabilityProbeHost.isEmpty())
        s.reachabilityProbeHost = QString::fromLatin1(kDefaultReachabilityProbeHost);

    if (!isHttpsOrigin(s.baseUrl))
        return fail(QStringLiteral("baseUrl must be an https origin without a trailing /"));
    if (!isHttpsOrigin(s.documentFileOrigin))
        return fail(QStringLiteral("documentFileOrigin must be an https origin without a trailing /"));
    for (const QString &token : {s.loginPathToken, s.syncPathToken, s.lastPlayPathToken, s.printDocumentPathToken,
                                 s.tabletDocumentPathToken}) {
        if (token.isEmpty())
            return fail(QStringLiteral("a path token is missing"));
    }

    const QString ca = json::stringOf(*root, "caCertificateFile");
    // With baseDir "/srv/app", "certs/ca.pem" becomes "/srv/app/certs/ca.pem". Whether the file
    // exists is not checked here.
    if (!ca.isEmpty())
        s.caCertificateFile = QDir::isAbsolutePath(ca) ? ca : QDir(baseDir).filePath(ca);

    // A missing block, or one of the wrong JSON type, is skipped and leaves its lists empty.
    if (const Json *diag = json::find(*root, "diagnostics"); diag && diag->is_object()) {
        if (const Json *sites = json::find(*diag, "publicSites"); sites && sites->is_array())
            for (const Json &site : *sites)
                s.diagnosticSites.append({json::stringOf(site, "name"), json::stringOf(site, "url")});
        if (const Json *resolvers = json::find(*diag, "dnsResolvers"); resolvers && resolvers->is_array())
            for (const Json &r : *resolvers)
                s.diagnosticResolvers.append({json::stringOf(r, "name"), json::stringOf(r, "address")});
        s.authProbeAppVersion = json::stringOf(*diag, "authProbeAppVersion");
    }
    // Placed after the block so that it covers both a missing "diagnostics" object and one without
    // this entry.
    if (s.authProbeAppVersion.isEmpty())
        s.authProbeAppVersion = QStringLiteral("windows|1.7");

    if (const Json *contact = json::find(*root, "contact"); contact && contact->is_object()) {
        s.contact.ownerName = json::stringOf(*contact, "ownerName");
        s.contact.developerName = json::stringOf(*contact, "developerName");
        s.contact.telephone = json::stringOf(*contact, "telephone");
        s.contact.email = json::stringOf(*contact, "email");
        s.contact.website = json::stringOf(*contact, "website");
    }
    return s;
}

const BuildSettings &BuildSettings::compiledIn()
{
    // A function-local static is initialised once, even when several threads arrive together, so
    // the returned reference stays the same for the rest of the run.
    static const BuildSettings settings = [] {
        QString error;
        auto parsed =
            fromJson(QByteArray(compiledSettingsJson()), QString::fromUtf8(compiledSettingsBaseDir()), &error);
        if (!parsed) {
            std::fprintf(stderr, "Unusable build settings: %s\n", qPrintable(error));
            std::abort();
        }
        return *parsed;
    }();
    return settings;
}

QList<QSslCertificate> BuildSettings::extraCaCertificates() const
{
    if (caCertificateFile.isEmpty())
        return {};
    QFile file(caCertificateFile);
    if (!file.open(QIODevice::ReadOnly)) {
        logs::network(QStringLiteral("⚠️ Extra CA certificate not readable: ") + caCertificateFile);
        return {};
    }
    // One PEM file may hold several certificates, and all that parse are returned; a readable file
    // without one gives an empty list and no log line.
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

} // namespace varnelo
