/*
 * Finds the web address of a lesson PDF and has the platform open it; the PDF's own bytes are not
 * saved here. A download first asks the server for a link, checks it and opens it, and if that
 * throws, an address built from the document type and file code is tried after a HEAD request. An
 * address that merely could not be opened is an ordinary DocumentOpening result, not an exception.
 * The steps are coroutines, so the object may be gone after a co_await, and a QPointer is checked
 * before the next service is used. The show methods write to the PDF log channel only.
 */
#include "lessons/DocumentDownloader.h"

#include "core/ClientError.h"
#include "core/FormEncoding.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "platform/Clipboard.h"
#include "platform/PlatformInfo.h"
#include "platform/UrlOpener.h"
#include "protocol/ApiConfig.h"

#include <QPointer>
#include <QUrl>
#include <exception>

namespace varnelo {

namespace {

// Addresses in the log keep their path tokens and queries hidden; the clipboard gets them whole.
QString shown(const QString &url) { return Log::maskUrl(url); }

// Whether an address names a user before its host. QUrl drops an empty one ("https://@b/"),
// so the authority as written is looked at too: any "@" before the path counts.
bool hasUserInfo(const QString &url)
{
    if (!QUrl(url).userInfo().isEmpty())
        return true;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    const QStringView rest = QStringView(url).mid(scheme + 3);
    qsizetype end = 0;
    while (end < rest.size() && !QStringView(u"/\\?#").contains(rest.at(end)))
        ++end;
    return rest.first(end).contains(QLatin1Char('@'));
}

// The downloader is one per application; a download that outlives it ends here.
void ensureAlive(const QPointer<DocumentDownloader> &self)
{
    // A QPointer turns null when its object is destroyed. Throwing here ends the coroutine before
    // it reaches a member of the dead object, so call this after a co_await and before using
    // members again.
    if (!self)
        throw ClientError(QStringLiteral("download cancelled"));
}

} // namespace

DocumentDownloader::DocumentDownloader(HttpClient &http, const ApiConfig &apiConfig, UrlOpener &opener,
                                       Clipboard &clipboard, const PlatformInfo &platform, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_apiConfig(apiConfig)
    , m_opener(opener)
    , m_clipboard(clipboard)
    , m_platform(platform)
{ }

QString DocumentDownloader::typeName(DocumentKind kind)
{
    // This text goes into both the link request and the direct address, so changing it changes
    // what the server is asked for on both routes. A kind other than Print gives "tablet".
    return kind == DocumentKind::Print ? QStringLiteral("print") : QStringLiteral("tablet");
}

QString DocumentDownloader::extractStudentId(const QString &loginToken)
{
    // "|123|" gives "123" and "||" gives an empty text. The size check keeps a lone "|", which
    // both starts and ends with the bar, from being cut with a negative length; it comes back
    // unchanged, like a token without both bars.
    if (loginToken.size() >= 2 && loginToken.startsWith(QLatin1Char('|')) && loginToken.endsWith(QLatin1Char('|')))
        return loginToken.mid(1, loginToken.size() - 2);
    return loginToken;
}

QCoro::Task<DocumentOpening> DocumentDownloader::downloadTabletPDF(QString appVersion, QString fileCode,
                                                                   QString loginToken)
{
    return download(DocumentKind::Tablet, std::move(appVersion), std::move(fileCode), std::move(loginToken));
}

QCoro::Task<DocumentOpening> DocumentDownloader::downloadPrintPDF(QString appVersion, QString fileCode,
                                                                  QString loginToken)
{
    return download(DocumentKind::Print, std::move(appVersion), std::move(fileCode), std::move(loginToken));
}

// The texts are taken by value because the coroutine goes on after its caller's expression has
// ended, when a reference could dangle. They must stay usable until the end: fileCode is needed
// again for the fallback after the first route has failed.
QCoro::Task<DocumentOpening> DocumentDownloader::download(DocumentKind kind, QString appVersion, QString fileCode,
                                                          QString loginToken)
{
    QPointer<DocumentDownloader> self(this);
    const bool print = kind == DocumentKind::Print;
    logs::pdf((print ? QStringLiteral("📄 Starting print PDF download for: ")
                     : QStringLiteral("📱 Starting tablet PDF download for: "))
              + fileCode);
    try {
        const DocumentLinkResult link = co_await requestDownloadUrl(appVersion, fileCode, kind, loginToken);
        ensureAlive(self);
        // requestDownloadUrl reports its failures in the result instead of throwing. They become
        // an exception here, so that a refused request, an unacceptable link and a failed opening
        // all reach the fallback through the one catch below.
        if (!link.success)
            throw ClientError(link.message.isEmpty() ? QStringLiteral("ไม่สามารถขอ URL ดาวน์โหลดได้") : link.message);
        // The link comes from the server: anything but a web address (file:, javascript:, a
        // custom scheme) is never handed to the platform, nor one with user info, which shows
        // the student a trusted name before the "@" while the browser goes to the host after it.
        if (!UrlOpener::isOpenable(QUrl(link.downloadUrl)))
            throw ClientError(QStringLiteral("ลิงก์ดาวน์โหลดไม่ใช่ที่อยู่เว็บ (http หรือ https)"));
        if (hasUserInfo(link.downloadUrl))
            throw ClientError(QStringLiteral("ลิงก์ดาวน์โหลดมีชื่อผู้ใช้ในที่อยู่"));
        // OnClipboard and NotOpened are returned like Opened and end the download here; only an
        // exception leads on to the direct address.
        const DocumentOpening opening = co_await openInBrowser(link.downloadUrl);
        logs::pdf(print ? QStringLiteral("✅ Print PDF opened successfully")
                        : QStringLiteral("✅ Tablet PDF opened successfully"));
        co_return opening;
    } catch (const std::exception &e) {
        logs::pdf((print ? QStringLiteral("❌ Error downloading print PDF: ")
                         : QStringLiteral("❌ Error downloading tablet PDF: "))
                  + failureText(e));
    }
    // The catch above also swallows the cancellation thrown inside the try, so the check is
    // repeated outside it, where the exception reaches the caller. The fallback starts here and
    // not in the handler because C++ forbids co_await inside a catch block.
    ensureAlive(self);
    co_return co_await tryDirectDownload(fileCode, kind);
}

QCoro::Task<DocumentLinkResult> DocumentDownloader::requestDownloadUrl(QString appVersion, QString fileCode,
                                                                       DocumentKind kind, QString loginToken)
{
    // Success stays unset until a reply has been read, so each early return hands back a failed
    // result with its message.
    DocumentLinkResult result;
    try {
        Json device = Json::object();
        device["os_name"] = "windows";
        device["os_version"] = json::str(m_platform.osVersion());
        // The empty ids stay in the list, as the form has them; the encoder leaves them out.
        const FormFields fields{{QStringLiteral("student_id"), extractStudentId(loginToken)},
                                {QStringLiteral("login_token"), loginToken},
                                {QStringLiteral("document_id"), fileCode},
                                {QStringLiteral("document_type"), typeName(kind)},
                                {QStringLiteral("course_id"), QString()},
                                {QStringLiteral("lesson_id"), QString()},
                                {QStringLiteral("chapter_id"), QString()},
                                {QStringLiteral("app_version"), appVersion},
                                {QStringLiteral("device_info"), json::dump(device)},
                                {QStringLiteral("request_type"), QStringLiteral("DOWNLOAD_DOCUMENT")}};
        // This copy serves the log line alone, which lists the names of the fields that are really
        // sent and none of their values. The request itself is encoded from the full list.
        FormFields sent;
        for (const auto &field : fields)
            if (!field.second.isEmpty())
                sent.append(field);

        logs::pdf(QStringLiteral("📡 Requesting download URL from API..."));
        logs::pdf(QStringLiteral("📋 Fields: ") + FormEncoding::names(sent).join(QStringLiteral(", ")));
        const HttpResponse response =
            co_await m_http.post(QUrl(m_apiConfig.documentLinkUrl()), ApiConfig::documentHeaders(),
                                 FormEncoding::encodeUriComponents(fields), kLinkTimeoutMs);
        // A failure means there is no status worth judging, so it is dealt with before the status
        // is read. The throw lands in the catch below, which puts the connection message in front
        // of the text.
        if (response.failure)
            throw ClientError(response.failure->text);
        logs::pdf(QStringLiteral("📊 Response status: ") + QString::number(response.status));
        // The body of such a reply is not read; a 404 yields the message with "(404)" in it and
        // the caller moves on to the direct address.
        if (response.status != 200) {
            result.message = QStringLiteral("เซิร์ฟเวอร์ไม่สามารถตอบสนองได้ (%1)").arg(response.status);
            co_return result;
        }
        result = readLinkReply(response.body);
    } catch (const std::exception &e) {
        // Starts again from an empty result, so that nothing set before the exception is left
        // beside the error message.
        result = DocumentLinkResult{};
        result.message = QStringLiteral("ไม่สามารถเชื่อมต่อกับเซิร์ฟเวอร์ได้: ") + failureText(e);
    }
    co_return result;
}

DocumentLinkResult DocumentDownloader::readLinkReply(const QByteArray &body)
{
    // A body that does not parse as a JSON object throws, and requestDownloadUrl turns that into a
    // failed result.
    const std::optional<Json> reply = json::parseObject(body);
    if (!reply)
        throw ClientError(QStringLiteral("Failed to parse server response"));
    DocumentLinkResult result;
    const Json *success = json::find(*reply, "success");
    // A reply without "success" counts as failed, even if it carries a link.
    result.success = success && json::flag(*success);
    result.downloadUrl = json::textOf(*reply, "download_url");
    result.filename = json::textOf(*reply, "filename");
    // The size is kept as the JSON value the server sent, with no conversion or range check, so a
    // user of it must handle a value that is not a number.
    if (const Json *size = json::find(*reply, "file_size"))
        result.fileSize = *size;
    result.message = json::optText(*reply, "message").value_or(QStringLiteral("พร้อมดาวน์โหลด"));
    return result;
}

QCoro::Task<DocumentOpening> DocumentDownloader::tryDirectDownload(QString fileCode, DocumentKind kind)
{
    // Taken before the first co_await, while the object is certainly still there.
    QPointer<DocumentDownloader> self(this);
    const QString type = typeName(kind);
    logs::pdf(QStringLiteral("🔄 Trying direct download method for ") + type + QStringLiteral(" PDF..."));
    const QString url = m_apiConfig.documentFileUrl(type, fileCode);
    logs::pdf(QStringLiteral("🔗 Direct URL: ") + shown(url));
    try {
        // HEAD asks for the status without the file, so a missing document is noticed here and not
        // as an error page in the student's browser.
        const HttpResponse head = co_await m_http.head(QUrl(url), {}, kFileCheckTimeoutMs);
        ensureAlive(self);
        if (head.failure)
            throw ClientError(head.failure->text);
        // Only 200 will do: another status, even a different 2xx, ends the last route with an
        // error.
        if (head.status != 200)
            throw ClientError(QStringLiteral("ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: %1)").arg(head.status));
        logs::pdf(QStringLiteral("✅ Direct URL works! Opening in browser..."));
        const DocumentOpening opening = co_await openInBrowser(url);
        logs::pdf(QStringLiteral("✅ Direct download successful"));
        co_return opening;
    } catch (const std::exception &e) {
        logs::pdf(QStringLiteral("❌ Direct download failed: ") + failureText(e));
        showDownloadErrorDialog(fileCode, type, QStringLiteral("การดาวน์โหลดล้มเหลวทั้งสองวิธี: ") + failureText(e));
        // Rethrows the same exception, so the caller gets its original type and text; the longer
        // wording with both methods in it exists only in the log lines above. A cancellation
        // passes through here too and is logged as a failed download.
        throw;
    }
}

QCoro::Task<DocumentOpening> DocumentDownloader::openInBrowser(QString url)
{
    QPointer<DocumentDownloader> self(this);
    logs::pdf(QStringLiteral("🌐 Opening URL in browser: ") + shown(url));
    const QUrl address(url);
    // An address QUrl cannot parse skips the opening attempts. It is still put on the clipboard as
    // written, but the step then throws instead of returning OnClipboard, so the caller treats it
    // as a failure: download goes on to the direct address, and tryDirectDownload reports the
    // error.
    if (!address.isValid()) {
        const QString failure = address.errorString();
        logs::pdf(QStringLiteral("❌ All browser launch methods failed: ") + failure);
        copyUrlToClipboard(url);
        throw ClientError(QStringLiteral("ไม่สามารถเปิดใน browser ได้: ") + failure);
    }

    // 1. The external browser, when the platform says it can open the address.
    if (UrlOpener::isOpenable(address)) {
        // A false answer is not an error; it only moves on to the next way of opening. The check
        // for a living object follows both answers, because the wait may have outlasted it, and so
        // a successful opening can still end as a cancelled download.
        if (co_await m_opener.open(address, UrlOpener::Mode::ExternalApplication)) {
            ensureAlive(self);
            logs::pdf(QStringLiteral("✅ URL opened successfully in external browser"));
            showDownloadComplete();
            co_return DocumentOpening::Opened;
        }
        ensureAlive(self);
        logs::pdf(QStringLiteral("⚠️ External browser launch failed: not opened"));
    }
    // 2. However the platform opens such an address.
    if (co_await m_opener.open(address, UrlOpener::Mode::PlatformDefault)) {
        ensureAlive(self);
        logs::pdf(QStringLiteral("✅ URL opened successfully with platform default"));
        showDownloadComplete();
        co_return DocumentOpening::Opened;
    }
    // Needed before the clipboard step, which uses a member again. No co_await follows, so this
    // one check covers the rest of the method.
    ensureAlive(self);
    logs::pdf(QStringLiteral("⚠️ Platform default launch failed: not opened"));
    // 3. and 4. The desktop has neither a web view inside the application nor a separate
    // non-browser handler for web addresses.
    logs::pdf(QStringLiteral("⚠️ In-app web view launch failed: not available"));
    logs::pdf(QStringLiteral("⚠️ External non-browser app launch failed: not available"));
    // 5. The clipboard, so the student can paste the address into a browser.
    co_return copyUrlToClipboard(url) ? DocumentOpening::OnClipboard : DocumentOpening::NotOpened;
}

// Reports a clipboard exception as false, so openInBrowser answers NotOpened and the download does
// not fail with an error. The clipboard receives the complete address, since a masked one would
// not open, while the log lines use the masked form.
bool DocumentDownloader::copyUrlToClipboard(const QString &url)
{
    try {
        m_clipboard.setText(url);
    } catch (const std::exception &e) {
        logs::pdf(QStringLiteral("❌ Failed to copy URL to clipboard: ") + failureText(e));
        showManualCopyMessage(url);
        return false;
    }
    logs::pdf(QStringLiteral("📋 ===== URL COPIED TO CLIPBOARD ====="));
    logs::pdf(QStringLiteral("🔗 URL: ") + shown(url));
    logs::pdf(QStringLiteral("📝 วิธีเปิดไฟล์:"));
    logs::pdf(QStringLiteral("   1. เปิดเบราว์เซอร์"));
    logs::pdf(QStringLiteral("   2. วางลิงก์ในช่องที่อยู่ (Ctrl+V)"));
    logs::pdf(QStringLiteral("   3. กด Enter"));
    logs::pdf(QStringLiteral("📋 ====================================="));
    showClipboardMessage(url);
    return true;
}

// Called only when the direct address has failed too, which is why the source line is fixed. The
// kind is the text from typeName, and the file code is repeated in the support line because that
// is what the student is asked to quote.
void DocumentDownloader::showDownloadErrorDialog(const QString &fileCode, const QString &kind, const QString &error)
{
    logs::pdf(QStringLiteral("📢 ===== DOWNLOAD ERROR DIALOG ====="));
    logs::pdf(QStringLiteral("📋 File code: ") + fileCode);
    logs::pdf(QStringLiteral("📱 Type: ") + kind);
    logs::pdf(QStringLiteral("🔍 Source: ลิงก์สำรอง"));
    logs::pdf(QStringLiteral("💥 Error: ") + error);
    logs::pdf(QStringLiteral("💡 Suggestion: ติดต่อฝ่ายสนับสนุน หรือลองใหม่ภายหลัง"));
    logs::pdf(QStringLiteral("📞 Support: กรุณาแจ้งรหัสเอกสาร \"") + fileCode
              + QStringLiteral("\" และข้อผิดพลาดนี้ให้ฝ่ายสนับสนุน"));
    logs::pdf(QStringLiteral("📢 ================================="));
}

void DocumentDownloader::showClipboardMessage(const QString &url)
{
    // Shortened after masking, so no part of a path token shows.
    QString text = shown(url);
    // A masked address of 50 characters is shown whole; one of 51 is cut to its first 50 and gets
    // "..." after it.
    if (text.size() > 50)
        text = text.left(50) + QStringLiteral("...");
    logs::pdf(QStringLiteral("✅ URL ถูก copy ไปยัง clipboard แล้ว!"));
    logs::pdf(QStringLiteral("🔗 ") + text);
    logs::pdf(QStringLiteral("💡 วางลิงก์ในเบราว์เซอร์เพื่อเปิดไฟล์"));
}

void DocumentDownloader::showManualCopyMessage(const QString &url)
{
    logs::pdf(QStringLiteral("📝 ===== MANUAL COPY REQUIRED ====="));
    logs::pdf(QStringLiteral("🔗 URL: ") + shown(url));
    logs::pdf(QStringLiteral("📝 กรุณาคัดลอกลิงก์ด้วยตนเอง แล้ววางในช่องที่อยู่ของเบราว์เซอร์"));
    logs::pdf(QStringLiteral("📝 ================================="));
}

// Called only after the opener has answered true, and it means the address was handed over:
// whether the PDF then loads or is saved is up to the browser and is not known here.
void DocumentDownloader::showDownloadComplete()
{
    logs::pdf(QStringLiteral("✅ ✨ เปิดไฟล์ PDF ใน browser สำเร็จ! ✨"));
    logs::pdf(QStringLiteral("🌐 ไฟล์ถูกเปิดในเบราว์เซอร์แล้ว"));
    logs::pdf(QStringLiteral("💾 สามารถดาวน์โหลดหรือดูไฟล์ได้จากเบราว์เซอร์"));
}

} // namespace varnelo
