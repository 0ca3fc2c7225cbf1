#pragma once
// Where the endpoints are and which headers each request set carries.

#include "core/BuildSettings.h"
#include "core/HttpClient.h"
#include "core/Version.h"

#include <QString>

namespace varnelo {

class ApiConfig
{
public:
    explicit ApiConfig(const BuildSettings &settings)
        : m_settings(settings)
    { }

    const BuildSettings &settings() const { return m_settings; }
    const QString &baseUrl() const { return m_settings.baseUrl; }

    // baseUrl + "/" + pathToken + "/" + appVersion. The scrambled version is hex and "-"
    // only, so it cannot change the path; it is percent-encoded all the same.
    QString buildUrl(const QString &pathToken, const QString &appVersion) const;
    QString loginUrl(const QString &appVersion) const { return buildUrl(m_settings.loginPathToken, appVersion); }
    QString syncUrl(const QString &appVersion) const { return buildUrl(m_settings.syncPathToken, appVersion); }
    QString lastPlayUrl(const QString &appVersion) const { return buildUrl(m_settings.lastPlayPathToken, appVersion); }
    QString documentLinkUrl() const { return m_settings.baseUrl + QStringLiteral("/download-document/1.5.0"); }
    // documentFileOrigin + "/resources/" + the type's path token + "/" + fileCode + ".pdf". The
    // file code comes from the server: it is one percent-encoded segment, so no "/", "..", "?"
    // or "#" in it can leave the documents folder or add a query.
    QString documentFileUrl(const QString &documentType, const QString &fileCode) const;

    // A fresh copy on every call, in this order.
    static HttpHeaders defaultHeaders();
    static HttpHeaders contentTypeHeaders();
    static HttpHeaders lastPlayHeaders(const QString &appVersion);
    static HttpHeaders documentHeaders();

    static constexpr const char *kUserAgent = version::kUserAgent;

private:
    const BuildSettings &m_settings;
};

} // namespace varnelo
