/*
 * Serves files from the media directory through httplib and answers 404 for whatever does not
 * resolve to a regular file below the expected folder. The route patterns limit what a request can
 * name, the handlers join the captured parts into a path, and sendFile has the last word by
 * checking the resolved path before it reads. documentFile builds paths both for the document
 * route and for the start-up check in main.cpp, so a change of layout reaches both. Outcomes go to
 * requestlog::note, to be picked up by the request's log line.
 */
#include "FileRoutes.h"

#include "RequestLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <httplib.h>

namespace varnelo::demo {

namespace {
const char *const kNotFound = "Not found\n";

// The reason goes to the log only; the client gets the same text whatever the cause. The empty
// event leaves one noted earlier in the request untouched.
void notFound(httplib::Response &res, const QString &why)
{
    res.status = 404;
    res.set_content(kNotFound, "text/plain; charset=utf-8");
    requestlog::note({}, why);
}

// Sends the file when it lies inside root, the media directory's folder for its kind
// (symbolic links that lead out of that folder are refused as well: the media directory
// also holds the server's key).
void sendFile(httplib::Response &res, const QString &rootDir, const QString &path, const char *contentType,
              const char *cacheControl)
{
    const QFileInfo info(path);
    // Resolves symbolic links and ".." parts, and gives an empty string when the path does not
    // exist.
    const QString canonical = info.canonicalFilePath();
    const QString root = QFileInfo(rootDir).canonicalFilePath();
    // The added slash makes the prefix end at a folder boundary: with root /m/hls, the file
    // /m/hls2/a.ts is refused although it starts with the same letters. An empty root has to be
    // refused first, since the prefix would then be a lone "/", which matches every absolute path.
    if (canonical.isEmpty() || root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) || !info.isFile()) {
        notFound(res, QStringLiteral("no such file"));
        return;
    }
    // Opens the path that was checked, not the one asked for.
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        notFound(res, QStringLiteral("unreadable file"));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The status stays unset: the library answers 200, or 206 for a Range request.
    res.set_header("Cache-Control", cacheControl);
    // The length is passed along because PDF and video data may hold zero bytes, at which a plain
    // C string would end.
    res.set_content(bytes.constData(), size_t(bytes.size()), contentType);
    requestlog::note({}, QString::number(bytes.size()) + QStringLiteral(" bytes"));
}
} // namespace

bool isPlainName(std::string_view name)
{
    // The same limits as the name groups in the route patterns below. With neither dot nor slash
    // allowed, a plain name can't be ".." or reach into another folder.
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString documentFile(const QString &mediaDir, DocumentType type, const std::string &code)
{
    // A type other than Print ends up in the tablet folder. The code is used as it comes, so
    // checking it is up to the caller.
    const QString folder = type == DocumentType::Print ? QStringLiteral("print") : QStringLiteral("tablet");
    return QDir(mediaDir).filePath(QStringLiteral("documents/") + folder + QLatin1Char('/')
                                   + QString::fromStdString(code) + QStringLiteral(".pdf"));
}

QString streamPlaylist(const QString &mediaDir, const std::string &stream)
{
    return QDir(mediaDir).filePath(QStringLiteral("hls/") + QString::fromStdString(stream)
                                   + QStringLiteral("/index.m3u8"));
}

void installStreamRoutes(httplib::Server &server, const QString &mediaDir)
{
    // A stream's master playlist and the media playlists and segments of its variants, one
    // folder down: /media/hls/<stream>/<file> or /media/hls/<stream>/<variant>/<file>.
    server.Get(R"(/media/hls/([A-Za-z0-9_-]{1,64})/(?:([A-Za-z0-9_-]{1,64})/)?([A-Za-z0-9_-]{1,64})\.(m3u8|ts))",
               [mediaDir](const httplib::Request &req, httplib::Response &res) {
                   const std::string stream = req.matches[1];
                   // The variant group is optional and converts to an empty string when it took no
                   // part. /media/hls/s1/v2/seg3.ts gives s1, v2, seg3 and ts;
                   // /media/hls/s1/seg3.ts gives s1, an empty variant, seg3 and ts.
                   const std::string variant = req.matches[2];
                   const std::string name = req.matches[3];
                   const std::string ext = req.matches[4];
                   const QString root = QDir(mediaDir).filePath(QStringLiteral("hls"));
                   QString relative = QString::fromStdString(stream) + QLatin1Char('/');
                   if (!variant.empty())
                       relative += QString::fromStdString(variant) + QLatin1Char('/');
                   relative += QString::fromStdString(name) + QLatin1Char('.') + QString::fromStdString(ext);
                   const QString path = QDir(root).filePath(relative);
                   // A client must revalidate a playlist before reusing it, but may reuse a
                   // segment for an hour (3600 s).
                   if (ext == "m3u8")
                       sendFile(res, root, path, "application/vnd.apple.mpegurl", "no-cache");
                   else
                       sendFile(res, root, path, "video/mp2t", "max-age=3600");
               });
}

void installDocumentRoutes(httplib::Server &server, const QString &mediaDir, const std::string &printToken,
                           const std::string &tabletToken)
{
    server.Get(R"(/resources/([A-Za-z0-9]{1,128})/([A-Za-z0-9_-]{1,64})\.pdf)",
               [=](const httplib::Request &req, httplib::Response &res) {
                   // The token alone selects the folder, so one code can name a different file for
                   // print and for tablet. Should both tokens be equal, print wins because it is
                   // compared first.
                   const std::string token = req.matches[1];
                   const std::string code = req.matches[2];
                   DocumentType type;
                   if (token == printToken)
                       type = DocumentType::Print;
                   else if (token == tabletToken)
                       type = DocumentType::Tablet;
                   else
                       return notFound(res, QStringLiteral("unknown path token"));
                   sendFile(res, QDir(mediaDir).filePath(QStringLiteral("documents")),
                            documentFile(mediaDir, type, code), "application/pdf", "max-age=600");
               });
    // httplib calls this for replies with an error status. A body that is already there, such as
    // the one from notFound, is left alone; an error without a body becomes the plain 404.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        // The file origin answers every other path and method alike.
        res.status = 404;
        res.set_content(kNotFound, "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

} // namespace varnelo::demo
