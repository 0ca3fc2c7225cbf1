/*
 * Hands web addresses to the desktop's URL handler after checking their scheme and host.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace varnelo {

bool UrlOpener::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QCoro::Task<bool> DesktopUrlOpener::open(QUrl url, Mode mode)
{
    Q_UNUSED(mode);
    if (!isOpenable(url))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

} // namespace varnelo
