#pragma once
// Settings fixed for a build: server origins, path tokens, web pages, the diagnostics'
// probe lists and the operator's contact details. Read from the JSON file chosen at
// configure time and compiled in; tests build their own.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <optional>

namespace varnelo {

const char *compiledSettingsJson();
const char *compiledSettingsBaseDir();

struct BuildSettings
{
    struct Site
    {
        QString name;
        QString url;
    };
    struct Resolver
    {
        QString name;
        QString address;
    };
    // The operator's contact details shown on the privacy and terms screens.
    struct Contact
    {
        QString ownerName;
        QString developerName;
        QString telephone;
        QString email;
        QString website;
    };

    QString baseUrl;
    QString loginPathToken;
    QString syncPathToken;
    QString lastPlayPathToken;
    QString documentFileOrigin;
    QString printDocumentPathToken;
    QString tabletDocumentPathToken;
    QString passwordRecoveryUrl;
    QString privacyPolicyUrl;
    QString termsUrl;
    // Looked up every minute while a lesson screen is shown, to tell a network without
    // internet; a file that names none gets the default, a host kept for documentation that
    // always resolves.
    static constexpr const char *kDefaultReachabilityProbeHost = "example.com";
    QString reachabilityProbeHost;
    // Absolute path of an extra CA to trust besides the system store; empty for none.
    QString caCertificateFile;
    QList<Site> diagnosticSites;
    QList<Resolver> diagnosticResolvers;
    QString authProbeAppVersion;
    Contact contact;

    // The settings compiled into this build. Aborts start-up with a clear message when the
    // compiled file is unusable (a build fault, not a user's).
    static const BuildSettings &compiledIn();
    // Parses a settings file; a relative caCertificateFile is resolved against baseDir.
    static std::optional<BuildSettings> fromJson(const QByteArray &text, const QString &baseDir, QString *error);

    // The extra CA certificates; empty when none is set or the file cannot be read.
    QList<QSslCertificate> extraCaCertificates() const;
};

} // namespace varnelo
