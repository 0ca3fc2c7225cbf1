#include "protocol/ApiConfig.h"

#include <QUrl>

namespace varnelo {

QString ApiConfig::buildUrl(const QString &pathToken, const QString &appVersion) const
{
    return m_settings.baseUrl + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(pathToken))
           + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(appVersion));
}

QString ApiConfig::documentFileUrl(const QString &documentType, const QString &fileCode) const
{
    const QString &pathToken =
        documentType == QLatin1String("print") ? m_settings.printDocumentPathToken : m_settings.tabletDocumentPathToken;
    return m_settings.documentFileOrigin + QStringLiteral("/resources/")
           + QString::fromLatin1(QUrl::toPercentEncoding(pathToken)) + QLatin1Char('/')
           + QString::fromLatin1(QUrl::toPercentEncoding(fileCode)) + QStringLiteral(".pdf");
}

HttpHeaders ApiConfig::defaultHeaders()
{
    return {{"Content-Type", "application/x-www-form-urlencoded"},
            {"Accept", "application/json"},
            {"User-Agent", kUserAgent}};
}

HttpHeaders ApiConfig::contentTypeHeaders() { return {{"Content-Type", "application/x-www-form-urlencoded"}}; }

HttpHeaders ApiConfig::lastPlayHeaders(const QString &appVersion)
{
    return {{"Content-Type", "application/x-www-form-urlencoded"},
            {"Accept", "application/json"},
            {"User-Agent", "Tessaly-App/" + appVersion.toUtf8()}};
}

HttpHeaders ApiConfig::documentHeaders()
{
    return {{"Content-Type", "application/x-www-form-urlencoded;charset=UTF-8"}};
}

} // namespace varnelo
