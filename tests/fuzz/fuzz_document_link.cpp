// The reply to a document-link request, read as the downloader reads it, and the link checked
// and masked the way it is before the platform or the log sees it.
#include "FuzzSupport.h"

#include "lessons/DocumentDownloader.h"
#include "platform/UrlOpener.h"

#include <QUrl>

using namespace varnelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietLog();
    fuzz::readHandled([&] {
        const DocumentLinkResult link = DocumentDownloader::readLinkReply(fuzz::bytes(data, size));
        const QUrl address(link.downloadUrl);
        (void)UrlOpener::isOpenable(address);
        (void)address.isValid();
        (void)Log::maskUrl(link.downloadUrl);
        (void)json::dump(link.fileSize);
    });
    return 0;
}
