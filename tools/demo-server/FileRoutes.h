#pragma once
// Static files from the media directory: the HLS streams on the API origin and the lesson
// documents on the document file origin. A request names a file only through fixed path
// shapes whose parts are plain names ([A-Za-z0-9_-]), so no request reaches outside the
// media directory.

#include "DemoCatalogue.h"

#include <QString>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace varnelo::demo {

// A plain name: 1 to 64 of [A-Za-z0-9_-].
bool isPlainName(std::string_view name);

// <media>/documents/<print|tablet>/<code>.pdf; code must be a plain name.
QString documentFile(const QString &mediaDir, DocumentType type, const std::string &code);
// <media>/hls/<stream>/index.m3u8
QString streamPlaylist(const QString &mediaDir, const std::string &stream);

// GET (and HEAD) /media/hls/<stream>/<file>.m3u8|.ts and /media/hls/<stream>/<variant>/<file>.m3u8|.ts
void installStreamRoutes(httplib::Server &server, const QString &mediaDir);
// GET (and HEAD) /resources/<print or tablet path token>/<code>.pdf; everything else 404.
void installDocumentRoutes(httplib::Server &server, const QString &mediaDir, const std::string &printToken,
                           const std::string &tabletToken);

} // namespace varnelo::demo
