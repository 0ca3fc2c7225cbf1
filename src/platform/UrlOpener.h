#pragma once
// Opening a web address outside the application. Only http and https addresses are ever
// handed to the platform: anything else is refused as "not opened".

#include <QCoro/QCoroTask>
#include <QUrl>

namespace varnelo {

class UrlOpener
{
public:
    enum class Mode {
        PlatformDefault,     // however the platform opens such an address
        ExternalApplication, // explicitly in the external browser
    };

    virtual ~UrlOpener() = default;
    // True when the platform reports the address opened; never throws.
    virtual QCoro::Task<bool> open(QUrl url, Mode mode) = 0;

    // http or https with a host: the only addresses this application opens.
    static bool isOpenable(const QUrl &url);
};

// The desktop's URL handler. On the desktop both modes mean the default browser.
class DesktopUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> open(QUrl url, Mode mode) override;
};

} // namespace varnelo
