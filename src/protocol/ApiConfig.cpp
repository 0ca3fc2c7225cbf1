#include "protocol/ApiConfig.h"

#include <QUrl>

namespace varnelo {

QString ApiConfig::buildUrl(const QString &pathToken, const QString &appVersion) const
{
    return m_settings.baseUrl + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(pathToken))
        + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(appVersion));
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

HttpHeaders ApiConfig::documentHeaders() { return {{"Content-Type", "application/x-www-form-urlencoded;charset=UTF-8"}}; }

} // namespace varnelo
