// Both documents of a demo lesson, downloaded against the real demo server: through the link
// the server gives a live session, and through the direct file when the link is refused. The
// address handed to the browser serves a PDF.

#include "lessons/DocumentDownloader.h"
#include "support/Async.h"
#include "support/DemoServerProcess.h"
#include "support/FakeDesktop.h"
#include "support/SessionFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

class TestDocumentDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        const QString error = m_server.startWithMedia(m_dir.path(), m_settings);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_server.stop(); }

    void bothKindsOpenAPdf_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("liveSession");
        QTest::newRow("tablet by link") << false << true;
        QTest::newRow("print by link") << true << true;
        QTest::newRow("tablet by direct file") << false << false;
        QTest::newRow("print by direct file") << true << false;
    }
    void bothKindsOpenAPdf()
    {
        QFETCH(bool, print);
        QFETCH(bool, liveSession);
        SessionFixture f(fixedSettings(*m_settings), /*connectCaches=*/false);
        FakeUrlOpener opener;
        FakeClipboard clipboard;
        DocumentDownloader downloader(f.http, f.apiConfig, opener, clipboard, f.platform);

        const auto login = await(f.auth.loginWithSingleSession(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(login && AuthService::isLoginSuccess(login->reply));
        const UserData user = UserData::fromApiResponse(login->reply);
        const Json &lesson = user.courseData->at("PHY-M4-BASIC")["list_lesson_chapter"]["L0102"];
        const QString code = json::textOf(lesson, print ? "lesson_print_file_code" : "lesson_tablet_file_code");
        QVERIFY(!code.isEmpty());
        // A token the server does not know refuses the link, so the direct file is used.
        const QString token = liveSession ? user.loginToken : QStringLiteral("|not-a-session|");

        const QString version = QStringLiteral("1.5.0");
        const DocumentOpening opening = await(print ? downloader.downloadPrintPDF(version, code, token)
                                                    : downloader.downloadTabletPDF(version, code, token));
        QCOMPARE(opening, DocumentOpening::Opened);
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(f.log.hasPrefix(QStringLiteral("[PDF] 🔄 Trying direct download method")), !liveSession);

        const QUrl address = opener.opened.first().first;
        QCOMPARE(address.port(), QUrl(m_settings->documentFileOrigin).port());
        QVERIFY(address.path().endsWith(QLatin1Char('/') + code + QStringLiteral(".pdf")));
        const HttpResponse file = await(f.http.get(address, {}));
        QCOMPARE(file.status, 200);
        QCOMPARE(file.contentType, QByteArray("application/pdf"));
        QVERIFY(file.body.startsWith("%PDF-"));
    }

private:
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_MAIN(TestDocumentDemo)
#include "tst_document_demo.moc"
