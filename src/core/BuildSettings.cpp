#include "core/BuildSettings.h"

#include "core/Json.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace varnelo {

namespace {
QString textOf(const Json &object, const char *key)
{
    const Json *v = json::find(object, key);
    return v && v->is_string() ? json::qstr(v->get<std::string>()) : QString();
}

bool isHttpsOrigin(const QString &url)
{
    const QUrl u(url);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty()
        && (u.path().isEmpty()) && !url.endsWith(QLatin1Char('/'));
}
} // namespace

std::optional<BuildSettings> BuildSettings::fromJson(const QByteArray &text, const QString &baseDir, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<BuildSettings> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto root = json::parseObject(text);
    if (!root)
        return fail(QStringLiteral("settings are not a JSON object"));

    BuildSettings s;
    s.baseUrl = textOf(*root, "baseUrl");
    s.loginPathToken = textOf(*root, "loginPathToken");
    s.syncPathToken = textOf(*root, "syncPathToken");
    s.lastPlayPathToken = textOf(*root, "lastPlayPathToken");
    s.documentFileOrigin = textOf(*root, "documentFileOrigin");
    s.printDocumentPathToken = textOf(*root, "printDocumentPathToken");
    s.tabletDocumentPathToken = textOf(*root, "tabletDocumentPathToken");
    s.passwordRecoveryUrl = textOf(*root, "passwordRecoveryUrl");
    s.privacyPolicyUrl = textOf(*root, "privacyPolicyUrl");
    s.termsUrl = textOf(*root, "termsUrl");
    s.reachabilityProbeHost = textOf(*root, "reachabilityProbeHost");

    if (!isHttpsOrigin(s.baseUrl))
        return fail(QStringLiteral("baseUrl must be an https origin without a trailing /"));
    if (!isHttpsOrigin(s.documentFileOrigin))
        return fail(QStringLiteral("documentFileOrigin must be an https origin without a trailing /"));
    for (const QString &token : {s.loginPathToken, s.syncPathToken, s.lastPlayPathToken, s.printDocumentPathToken,
                                 s.tabletDocumentPathToken}) {
        if (token.isEmpty())
            return fail(QStringLiteral("a path token is missing"));
    }

    const QString ca = textOf(*root, "caCertificateFile");
    if (!ca.isEmpty())
        s.caCertificateFile = QDir::isAbsolutePath(ca) ? ca : QDir(baseDir).filePath(ca);

    if (const Json *diag = json::find(*root, "diagnostics"); diag && diag->is_object()) {
        if (const Json *sites = json::find(*diag, "publicSites"); sites && sites->is_array())
            for (const Json &site : *sites)
                s.diagnosticSites.append({textOf(site, "name"), textOf(site, "url")});
        if (const Json *resolvers = json::find(*diag, "dnsResolvers"); resolvers && resolvers->is_array())
            for (const Json &r : *resolvers)
                s.diagnosticResolvers.append({textOf(r, "name"), textOf(r, "address")});
        s.authProbeAppVersion = textOf(*diag, "authProbeAppVersion");
    }
    if (s.authProbeAppVersion.isEmpty())
        s.authProbeAppVersion = QStringLiteral("windows|1.7");

    if (const Json *contact = json::find(*root, "contact"); contact && contact->is_object()) {
        s.contact.ownerName = textOf(*contact, "ownerName");
        s.contact.developerName = textOf(*contact, "developerName");
        s.contact.telephone = textOf(*contact, "telephone");
        s.contact.email = textOf(*contact, "email");
        s.contact.website = textOf(*contact, "website");
    }
    return s;
}

const BuildSettings &BuildSettings::compiledIn()
{
    static const BuildSettings settings = [] {
        QString error;
        auto parsed = fromJson(QByteArray(compiledSettingsJson()), QString::fromUtf8(compiledSettingsBaseDir()), &error);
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
        Log::line(QStringLiteral("[Network] ⚠️ Extra CA certificate not readable: ") + caCertificateFile);
        return {};
    }
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

} // namespace varnelo
