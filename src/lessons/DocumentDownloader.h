#pragma once
// A lesson's PDF documents: asks the server for a download link and opens it in the browser;
// when that fails, the direct file address is tried; when no way of opening works, the
// address goes to the clipboard. Every step and failure is written to the log.
//
// Server values are handled as untrusted: a file code is one percent-encoded path segment of
// the direct address, and only an http or https link is ever opened.

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace varnelo {

class ApiConfig;
class Clipboard;
class HttpClient;
class PlatformInfo;
class UrlOpener;

enum class DocumentKind { Tablet, Print };

// How a successful download ended.
enum class DocumentOpening {
    Opened,      // a browser took the address
    OnClipboard, // no way of opening worked; the address is on the clipboard
    NotOpened,   // no way of opening worked and the clipboard refused the address too
};

// What the server answered to a link request, or what the client made of a failure.
struct DocumentLinkResult
{
    bool success = false;
    QString downloadUrl;
    QString filename;
    Json fileSize;
    QString message;
};

class DocumentDownloader : public QObject
{
    Q_OBJECT
public:
    // The server may take its time to prepare a document link, but not for ever: a stalled
    // request would hold one of the few connections to the API host.
    static constexpr qint64 kLinkTimeoutMs = 30000;
    static constexpr qint64 kFileCheckTimeoutMs = 15000;

    DocumentDownloader(HttpClient &http, const ApiConfig &apiConfig, UrlOpener &opener, Clipboard &clipboard,
                       const PlatformInfo &platform, QObject *parent = nullptr);

    // Link first, then the direct file. Throws ClientError when both failed; opening that
    // ends on the clipboard is no failure.
    QCoro::Task<DocumentOpening> downloadTabletPDF(QString appVersion, QString fileCode, QString loginToken);
    QCoro::Task<DocumentOpening> downloadPrintPDF(QString appVersion, QString fileCode, QString loginToken);

    // "document_type" of a kind: "tablet" or "print".
    static QString typeName(DocumentKind kind);
    // The login token without its framing "|…|"; an unframed token unchanged.
    static QString extractStudentId(const QString &loginToken);
    // The body of a 200 reply to a link request. Throws ClientError when it is no JSON object.
    static DocumentLinkResult readLinkReply(const QByteArray &body);

private:
    QCoro::Task<DocumentOpening> download(DocumentKind kind, QString appVersion, QString fileCode, QString loginToken);
    QCoro::Task<DocumentLinkResult> requestDownloadUrl(QString appVersion, QString fileCode, DocumentKind kind,
                                                       QString loginToken);
    QCoro::Task<DocumentOpening> tryDirectDownload(QString fileCode, DocumentKind kind);
    QCoro::Task<DocumentOpening> openInBrowser(QString url);
    bool copyUrlToClipboard(const QString &url);

    static void showDownloadErrorDialog(const QString &fileCode, const QString &kind, const QString &error);
    static void showClipboardMessage(const QString &url);
    static void showManualCopyMessage(const QString &url);
    static void showDownloadComplete();

    HttpClient &m_http;
    const ApiConfig &m_apiConfig;
    UrlOpener &m_opener;
    Clipboard &m_clipboard;
    const PlatformInfo &m_platform;
};

} // namespace varnelo
