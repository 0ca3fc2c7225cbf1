// Lesson documents against the local TLS peer, with a fake browser and clipboard: the link
// form on the wire, the link → direct file → clipboard chain, server values that try to leave
// the documents folder or open something other than a web page, and the documents row's
// checks and snack bars.

#include "core/ClientError.h"
#include "lessons/DocumentDownloader.h"
#include "lessons/LessonDocuments.h"
#include "shell/ToastService.h"
#include "support/Async.h"
#include "support/FakeDesktop.h"
#include "support/RecordingNavigator.h"
#include "support/SessionFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kPrintToken = QStringLiteral("PrintTokenPrintTokenPrintTokenPrintTokenPrintTokenPrintTokenPrin");
const QString kTabletToken = QStringLiteral("TabletTokenTabletTokenTabletTokenTabletTokenTabletTokenTabletTok");
const QString kLinkPath = QStringLiteral("/download-document/1.5.0");
const QString kToken = QStringLiteral("|D0cT0ken|");

// The documents' services on the session fixture; the test server is both the API and the
// file origin, and answers the link request with `link` and every HEAD with `head`.
struct DocumentFixture : SessionFixture
{
    DocumentFixture()
        : SessionFixture({.settings = [](const QString &origin) { return settingsFor(origin, origin); }},
                         /*connectCaches=*/false)
    {
        toasts.init(navigator);
        server.setHandler([this](const TestRequest &request) {
            if (request.path == kLinkPath.toUtf8())
                return link;
            if (request.method == "HEAD")
                return head;
            return TestReply::text("not here", 404, "Not Found");
        });
    }

    void logIn(const QString &token = kToken)
    {
        UserData user;
        user.studentId = QStringLiteral("std-1");
        user.loginToken = token;
        appManager.setUserData(user);
    }

    QString linkUrl() const { return server.origin() + QStringLiteral("/files/lesson-one.pdf"); }
    QString directUrl(const QString &pathToken, const QString &encodedCode) const
    {
        return server.origin() + QStringLiteral("/resources/") + pathToken + QLatin1Char('/') + encodedCode
               + QStringLiteral(".pdf");
    }
    QList<TestRequest> requestsOf(const QByteArray &method) const
    {
        QList<TestRequest> out;
        for (const TestRequest &r : server.requests())
            if (r.method == method)
                out << r;
        return out;
    }
    // "mode url" for every address handed to the browser.
    QStringList opened() const
    {
        QStringList out;
        for (const auto &[url, mode] : opener.opened)
            out << (mode == UrlOpener::Mode::ExternalApplication ? QStringLiteral("external ")
                                                                 : QStringLiteral("default "))
                       + url.toString(QUrl::FullyEncoded);
        return out;
    }

    TestReply link = TestReply::json(Json{{"success", true}, {"download_url", "https://unused.invalid/x.pdf"}});
    TestReply head = TestReply::text("", 200);
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    DocumentDownloader downloader{http, apiConfig, opener, clipboard, platform};
    RecordingNavigator navigator;
    ToastService toasts;
    bool listShown = true;
    LessonDocuments documents{appManager, downloader, toasts, [this] { return listShown; }};
};

// The end of one download: "opened", "clipboard", "not opened" or "error: " + the failure.
QCoro::Task<QString> outcomeOf(QCoro::Task<DocumentOpening> task)
{
    QString failure;
    try {
        switch (co_await std::move(task)) {
        case DocumentOpening::Opened:
            co_return QStringLiteral("opened");
        case DocumentOpening::OnClipboard:
            co_return QStringLiteral("clipboard");
        case DocumentOpening::NotOpened:
            co_return QStringLiteral("not opened");
        }
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    co_return QStringLiteral("error: ") + failure;
}

LessonModel lesson(std::optional<QString> tablet, std::optional<QString> print)
{
    LessonModel l;
    l.id = QStringLiteral("L1");
    l.name = QStringLiteral("การเคลื่อนที่");
    l.tabletFileCode = std::move(tablet);
    l.printFileCode = std::move(print);
    return l;
}

} // namespace

class TestDocumentDownloader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linkFormOnTheWire_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("body");
        const QByteArray device =
            "device_info=%7B%22os_name%22%3A%22windows%22%2C%22os_version%22%3A%22Windows%2010%20Pro%2022H2%22%7D";
        // The framed token goes unchanged as login_token and without its "|" as student_id;
        // empty ids are left out; the version is plain; a space is "%20".
        QTest::newRow("print, framed token")
            << true << "|abc|"
            << "phy-l1-print"
            << "student_id=abc&login_token=%7Cabc%7C&document_id=phy-l1-print&document_type=print&app_version=1.5.0&"
                   + device + "&request_type=DOWNLOAD_DOCUMENT";
        QTest::newRow("tablet, unframed token, code needing encoding")
            << false << "abc"
            << "unit 1&2=x"
            << "student_id=abc&login_token=abc&document_id=unit%201%262%3Dx&document_type=tablet&app_version=1.5.0&"
                   + device + "&request_type=DOWNLOAD_DOCUMENT";
    }
    void linkFormOnTheWire()
    {
        QFETCH(bool, print);
        QFETCH(QString, token);
        QFETCH(QString, code);
        QFETCH(QByteArray, body);
        DocumentFixture f;
        f.link = TestReply::json(Json{{"success", true}, {"download_url", json::str(f.linkUrl())}});
        const QString outcome =
            await(outcomeOf(print ? f.downloader.downloadPrintPDF(QStringLiteral("1.5.0"), code, token)
                                  : f.downloader.downloadTabletPDF(QStringLiteral("1.5.0"), code, token)));
        QCOMPARE(outcome, QStringLiteral("opened"));

        QCOMPARE(f.server.requestCount(), 1);
        const TestRequest &request = f.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, kLinkPath.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded;charset=UTF-8"));
        QCOMPARE(request.body, body);
        QVERIFY(f.log.has(QStringLiteral("[PDF] 📋 Fields: student_id, login_token, document_id, document_type, "
                                         "app_version, device_info, request_type")));
        QVERIFY(f.log.has(QStringLiteral("[PDF] 📊 Response status: 200")));
        QCOMPARE(f.opened(), QStringList{QStringLiteral("external ") + f.linkUrl()});
        QCOMPARE(f.log.lineWithSecret({QStringLiteral("|abc|"), QStringLiteral("login_token=")}), QString());
    }

    void extractStudentId_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("studentId");
        QTest::newRow("framed") << "|abc|"
                                << "abc";
        QTest::newRow("unframed") << "abc"
                                  << "abc";
        QTest::newRow("framed on one side only") << "|abc"
                                                 << "|abc";
        QTest::newRow("only the framing") << "||"
                                          << "";
        QTest::newRow("a single bar") << "|"
                                      << "|";
    }
    void extractStudentId()
    {
        QFETCH(QString, token);
        QFETCH(QString, studentId);
        QCOMPARE(DocumentDownloader::extractStudentId(token), studentId);
    }

    // From the link to the direct file to the clipboard. LINK and DIRECT in the expected
    // addresses stand for the link's and the direct file's address.
    void chain_data()
    {
        QTest::addColumn<int>("linkStatus");
        QTest::addColumn<QByteArray>("linkBody");
        QTest::addColumn<int>("headStatus");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("clipboardRefuses");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("headSent");
        QTest::addColumn<QString>("logLine");

        const QByteArray ok = R"({"success": true, "download_url": "LINK", "filename": "a.pdf", "file_size": 10})";
        const QByteArray refused = R"({"success": false, "message": "ไม่พบเอกสาร"})";
        QTest::newRow("link opens in the browser")
            << 200 << ok << 200 << QList<bool>{true} << false << QStringList{"external LINK"} << "opened" << false
            << "[PDF] ✅ Print PDF opened successfully";
        QTest::newRow("browser refuses, platform default opens")
            << 200 << ok << 200 << QList<bool>{false, true} << false << QStringList{"external LINK", "default LINK"}
            << "opened" << false << "[PDF] ✅ URL opened successfully with platform default";
        QTest::newRow("nothing opens: the link goes to the clipboard")
            << 200 << ok << 200 << QList<bool>{false} << false << QStringList{"external LINK", "default LINK"}
            << "clipboard" << false << "[PDF] ✅ URL ถูก copy ไปยัง clipboard แล้ว!";
        QTest::newRow("nothing opens and the clipboard refuses")
            << 200 << ok << 200 << QList<bool>{false} << true << QStringList{"external LINK", "default LINK"}
            << "not opened" << false << "[PDF] 📝 ===== MANUAL COPY REQUIRED =====";
        QTest::newRow("link refused: the direct file opens")
            << 200 << refused << 200 << QList<bool>{true} << false << QStringList{"external DIRECT"} << "opened" << true
            << "[PDF] ❌ Error downloading print PDF: Exception: ไม่พบเอกสาร";
        QTest::newRow("link without success or message: the direct file opens")
            << 200 << QByteArray("{}") << 200 << QList<bool>{true} << false << QStringList{"external DIRECT"}
            << "opened" << true << "[PDF] ❌ Error downloading print PDF: Exception: พร้อมดาวน์โหลด";
        QTest::newRow("link status 500: the direct file opens")
            << 500 << QByteArray("oops") << 200 << QList<bool>{true} << false << QStringList{"external DIRECT"}
            << "opened" << true << "[PDF] ❌ Error downloading print PDF: Exception: เซิร์ฟเวอร์ไม่สามารถตอบสนองได้ (500)";
        QTest::newRow("link not JSON: the direct file opens")
            << 200 << QByteArray("<html>") << 200 << QList<bool>{true} << false << QStringList{"external DIRECT"}
            << "opened" << true
            << "[PDF] ❌ Error downloading print PDF: Exception: ไม่สามารถเชื่อมต่อกับเซิร์ฟเวอร์ได้: Exception: "
               "Failed to parse server response";
        QTest::newRow("direct file opens nowhere: clipboard")
            << 500 << QByteArray() << 200 << QList<bool>{false} << false
            << QStringList{"external DIRECT", "default DIRECT"} << "clipboard" << true
            << "[PDF] ⚠️ In-app web view launch failed: not available";
        QTest::newRow("both ways fail")
            << 200 << refused << 404 << QList<bool>{true} << false << QStringList{}
            << "error: Exception: "
               "ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: 404)"
            << true << "[PDF] 💥 Error: การดาวน์โหลดล้มเหลวทั้งสองวิธี: Exception: ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: 404)";
        // Redirects are answers like any other: neither the link nor the file is followed.
        QTest::newRow("redirects are not followed")
            << 302 << QByteArray() << 302 << QList<bool>{true} << false << QStringList{}
            << "error: Exception: "
               "ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: 302)"
            << true << "[PDF] ❌ Error downloading print PDF: Exception: เซิร์ฟเวอร์ไม่สามารถตอบสนองได้ (302)";
    }
    void chain()
    {
        QFETCH(int, linkStatus);
        QFETCH(QByteArray, linkBody);
        QFETCH(int, headStatus);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, clipboardRefuses);
        QFETCH(QStringList, opened);
        QFETCH(QString, outcome);
        QFETCH(bool, headSent);
        QFETCH(QString, logLine);
        DocumentFixture f;
        const QString linkUrl = f.linkUrl();
        const QString directUrl = f.directUrl(kPrintToken, QStringLiteral("phy-l1-print"));
        f.link = linkStatus == 302
                     ? TestReply::redirect(302, "Found", "/elsewhere")
                     : TestReply::text(QByteArray(linkBody).replace("LINK", linkUrl.toUtf8()), linkStatus);
        f.link.contentType = "application/json; charset=utf-8";
        f.head = headStatus == 302 ? TestReply::redirect(302, "Found", "/elsewhere") : TestReply::text("", headStatus);
        f.opener.answers = answers;
        f.clipboard.refuse = clipboardRefuses;

        QCOMPARE(await(outcomeOf(
                     f.downloader.downloadPrintPDF(QStringLiteral("1.5.0"), QStringLiteral("phy-l1-print"), kToken))),
                 outcome);
        QStringList expected = opened;
        expected.replaceInStrings(QStringLiteral("LINK"), linkUrl)
            .replaceInStrings(QStringLiteral("DIRECT"), directUrl);
        QCOMPARE(f.opened(), expected);
        QVERIFY2(f.log.has(logLine), qPrintable(f.log.lines().join('\n')));

        const QList<TestRequest> heads = f.requestsOf("HEAD");
        QCOMPARE(heads.size(), headSent ? 1 : 0);
        if (headSent)
            QCOMPARE(QString::fromUtf8(heads.first().path), QUrl(directUrl).path(QUrl::FullyEncoded));
        for (const TestRequest &r : f.server.requests())
            QVERIFY(!r.path.contains("elsewhere"));

        const bool onClipboard = outcome == QLatin1String("clipboard");
        QCOMPARE(f.clipboard.text, onClipboard ? (headSent ? directUrl : linkUrl) : QString());
        QCOMPARE(f.log.has(QStringLiteral("[PDF] 📋 ===== URL COPIED TO CLIPBOARD =====")), onClipboard);
        QCOMPARE(f.log.has(QStringLiteral("[PDF] ✅ ✨ เปิดไฟล์ PDF ใน browser สำเร็จ! ✨")),
                 outcome == QLatin1String("opened"));
        QCOMPARE(f.log.has(QStringLiteral("[PDF] 📢 ===== DOWNLOAD ERROR DIALOG =====")), outcome.startsWith("error"));
        // The path tokens show only as their length.
        QCOMPARE(f.log.lineWithSecret({kPrintToken, kTabletToken, kToken}), QString());
    }

    // The file code comes from the server: whatever it holds, it stays one segment of the
    // documents folder's path and adds no query or fragment.
    void directAddressKeepsTheCodeInOneSegment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("segment");
        QTest::newRow("climbing with a query and a fragment") << "../../secret?x=1#y"
                                                              << "..%2F..%2Fsecret%3Fx%3D1%23y.pdf";
        QTest::newRow("a slash") << "a/b"
                                 << "a%2Fb.pdf";
        QTest::newRow("encoded dots") << "%2e%2e"
                                      << "%252e%252e.pdf";
        QTest::newRow("dot dot") << ".."
                                 << "...pdf";
    }
    void directAddressKeepsTheCodeInOneSegment()
    {
        QFETCH(QString, code);
        QFETCH(QString, segment);
        DocumentFixture f;
        f.link = TestReply::text("", 500);
        QCOMPARE(await(outcomeOf(f.downloader.downloadTabletPDF(QStringLiteral("1.5.0"), code, kToken))),
                 QStringLiteral("opened"));
        const QString path = QStringLiteral("/resources/") + kTabletToken + QLatin1Char('/') + segment;
        const QList<TestRequest> heads = f.requestsOf("HEAD");
        QCOMPARE(heads.size(), 1);
        QCOMPARE(QString::fromUtf8(heads.first().path), path);
        QCOMPARE(f.opener.opened.size(), 1);
        const QUrl opened = f.opener.opened.first().first;
        QCOMPARE(opened.path(QUrl::FullyEncoded), path);
        QVERIFY(!opened.hasQuery());
        QVERIFY(!opened.hasFragment());
    }

    // Only a web address from the server is opened; anything else counts as a failed link,
    // so the direct file is opened instead.
    void onlyWebLinksAreOpened_data()
    {
        QTest::addColumn<QString>("downloadUrl");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("custom scheme") << "ms-settings:privacy";
        QTest::newRow("no host") << "https:///doc.pdf";
        QTest::newRow("empty") << "";
    }
    void onlyWebLinksAreOpened()
    {
        QFETCH(QString, downloadUrl);
        DocumentFixture f;
        f.link = TestReply::json(Json{{"success", true}, {"download_url", json::str(downloadUrl)}});
        QCOMPARE(await(outcomeOf(
                     f.downloader.downloadPrintPDF(QStringLiteral("1.5.0"), QStringLiteral("phy-l1-print"), kToken))),
                 QStringLiteral("opened"));
        QCOMPARE(f.opened(),
                 QStringList{QStringLiteral("external ") + f.directUrl(kPrintToken, QStringLiteral("phy-l1-print"))});
        QCOMPARE(f.clipboard.text, QString());
        QVERIFY(f.log.hasPrefix(QStringLiteral("[PDF] ❌ Error downloading print PDF: ")));
    }

    // A link whose authority names a user shows one host and opens another: it is refused like
    // any other unsafe link, so the direct file is opened instead. An "@" after the host is no user.
    void linkWithUserInfoIsRefused_data()
    {
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<bool>("refused");
        QTest::newRow("user") << "https://a@127.0.0.1/doc.pdf" << true;
        QTest::newRow("user and password") << "https://student:secret@127.0.0.1/doc.pdf" << true;
        QTest::newRow("trusted name before the host") << "https://docs.varnelo.example@127.0.0.1/doc.pdf" << true;
        QTest::newRow("empty user info") << "https://@127.0.0.1/doc.pdf" << true;
        QTest::newRow("empty user and password") << "https://:@127.0.0.1/doc.pdf" << true;
        QTest::newRow("http") << "http://a@127.0.0.1/" << true;
        QTest::newRow("@ in the path") << "https://127.0.0.1/files/doc@2x.pdf" << false;
        QTest::newRow("@ in the query") << "https://127.0.0.1/doc.pdf?by=a@b" << false;
    }
    void linkWithUserInfoIsRefused()
    {
        QFETCH(QString, downloadUrl);
        QFETCH(bool, refused);
        DocumentFixture f;
        f.link = TestReply::json(Json{{"success", true}, {"download_url", json::str(downloadUrl)}});
        QCOMPARE(await(outcomeOf(
                     f.downloader.downloadPrintPDF(QStringLiteral("1.5.0"), QStringLiteral("phy-l1-print"), kToken))),
                 QStringLiteral("opened"));
        const QString direct = f.directUrl(kPrintToken, QStringLiteral("phy-l1-print"));
        QCOMPARE(f.opened(), QStringList{QStringLiteral("external ")
                                         + (refused ? direct : QUrl(downloadUrl).toString(QUrl::FullyEncoded))});
        QCOMPARE(f.log.hasPrefix(QStringLiteral("[PDF] ❌ Error downloading print PDF: ")), refused);
    }

    void documentButtons_data()
    {
        // "-": the lesson record has no such code at all.
        QTest::addColumn<QString>("tablet");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("both, tablet first") << "t1"
                                            << "p1" << QStringList{"For tablet", "For print"};
        QTest::newRow("print only") << "-"
                                    << "p1" << QStringList{"For print"};
        QTest::newRow("tablet only, print empty") << "t1"
                                                  << "" << QStringList{"For tablet"};
        QTest::newRow("empty codes") << ""
                                     << "" << QStringList{};
        QTest::newRow("no codes") << "-"
                                  << "-" << QStringList{};
    }
    void documentButtons()
    {
        QFETCH(QString, tablet);
        QFETCH(QString, print);
        QFETCH(QStringList, labels);
        auto code = [](const QString &c) { return c == QLatin1String("-") ? std::nullopt : std::optional<QString>(c); };
        QStringList shown;
        for (const DocumentButton &b : LessonDocuments::buttons(lesson(code(tablet), code(print)))) {
            shown << b.label;
            QCOMPARE(b.icon,
                     b.label == QLatin1String("For print") ? QStringLiteral("printer") : QStringLiteral("tablet"));
            QCOMPARE(b.accessibleName, b.label + QStringLiteral(" — การเคลื่อนที่"));
        }
        QCOMPARE(shown, labels);
    }

    // Checks before any request: each ends in the log, with nothing sent and nothing shown.
    void pressRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no user") << false << "For print"
                                 << "ไม่พบข้อมูลผู้ใช้ กรุณาเข้าสู่ระบบใหม่";
        QTest::newRow("print without its code") << true << "For print"
                                                << "ไม่พบไฟล์เอกสารพิมพ์สำหรับบทเรียนนี้";
        QTest::newRow("tablet without its code") << true << "For tablet"
                                                 << "ไม่พบไฟล์เอกสารแท็บเล็ตสำหรับบทเรียนนี้";
        QTest::newRow("unknown label") << true << "For phone"
                                       << "ประเภทเอกสารไม่ถูกต้อง";
    }
    void pressRefusedBeforeAnyRequest()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, label);
        QFETCH(QString, failure);
        DocumentFixture f;
        if (loggedIn)
            f.logIn();
        // The row has no button for a missing code; a press may still arrive from an old card.
        const LessonModel l =
            loggedIn ? lesson(QString(), std::nullopt) : lesson(QStringLiteral("t1"), QStringLiteral("p1"));
        await(f.documents.downloadDocument(label, l));
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(f.navigator.snackBars.empty());
        QVERIFY(f.log.has(QStringLiteral("[PDF] 📄 Starting download: ") + label
                          + QStringLiteral(" for lesson: การเคลื่อนที่")));
        QCOMPARE(f.log.has(QStringLiteral("[PDF] ❌ No user data in AppManager")), !loggedIn);
        QVERIFY(f.log.has(QStringLiteral("[PDF] ❌ Download error: Exception: ") + failure));
        QVERIFY(f.log.has(QStringLiteral("[ERROR] ❌ ไม่สามารถดาวน์โหลดเอกสารได้: Exception: ") + failure));
    }

    // A press never looks like nothing happened: the clipboard and a failure are told on
    // screen, while the screen is shown; the log keeps every line.
    void pressOutcomeOnScreen_data()
    {
        QTest::addColumn<int>("headStatus");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<QString>("snackBar");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("opened") << 200 << true << true << "" << false << "[DEBUG] ✅ Downloaded For tablet: การเคลื่อนที่";
        QTest::newRow("on the clipboard") << 200 << false << true << "คัดลอกลิงก์เอกสารไว้ในคลิปบอร์ดแล้ว วางในเบราว์เซอร์เพื่อเปิด"
                                          << false << "[DEBUG] ✅ Downloaded For tablet: การเคลื่อนที่";
        QTest::newRow("not opened") << 404 << true << true << "ไม่สามารถเปิดเอกสารได้ (รหัสเอกสาร: tab-01)" << true
                                    << "[ERROR] ❌ ไม่สามารถดาวน์โหลดเอกสารได้: Exception: "
                                       "ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: 404)";
        QTest::newRow("not opened, list gone")
            << 404 << true << false << "" << false
            << "[PDF] ❌ Download error: Exception: ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: 404)";
    }
    void pressOutcomeOnScreen()
    {
        QFETCH(int, headStatus);
        QFETCH(bool, opens);
        QFETCH(bool, listShown);
        QFETCH(QString, snackBar);
        QFETCH(bool, red);
        QFETCH(QString, logLine);
        DocumentFixture f;
        f.logIn();
        f.link = TestReply::json(Json{{"success", false}});
        f.head = TestReply::text("", headStatus);
        f.opener.answers = {opens};
        f.listShown = listShown;
        await(
            f.documents.downloadDocument(QStringLiteral("For tablet"), lesson(QStringLiteral("tab-01"), std::nullopt)));
        QVERIFY2(f.log.has(logLine), qPrintable(f.log.lines().join('\n')));
        QCOMPARE(f.log.hasPrefix(QStringLiteral("[ERROR] ")), listShown && headStatus != 200);
        QCOMPARE(f.log.hasPrefix(QStringLiteral("[DEBUG] ✅ Downloaded")), listShown && headStatus == 200);
        if (snackBar.isEmpty()) {
            QVERIFY(f.navigator.snackBars.empty());
            return;
        }
        QCOMPARE(f.navigator.snackBars.size(), size_t(1));
        QCOMPARE(f.navigator.snackBars.front().text, snackBar);
        QCOMPARE(f.navigator.snackBars.front().background == QColor(0xFFF44336), red);
    }
};

QTEST_MAIN(TestDocumentDownloader)
#include "tst_document_downloader.moc"
