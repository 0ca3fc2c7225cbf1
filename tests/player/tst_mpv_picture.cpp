// The video item draws the real engine's picture in an OpenGL window on the run's X display:
// whether the item is shown before or after playback began, and after it moved to another
// parent, the way the full-screen page moves it.

#include "core/BuildSettings.h"
#include "player/MpvEngine.h"
#include "player/MpvVideoItem.h"
#include "support/DemoServerProcess.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

constexpr int kWaitMs = 20000;

// The share of the picture's pixels that are not black.
double litShare(const QImage &image)
{
    if (image.isNull())
        return 0.0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 lit = 0;
    for (int y = 0; y < rgb.height(); y += 4)
        for (int x = 0; x < rgb.width(); x += 4)
            lit += qGray(rgb.pixel(x, y)) > 24 ? 1 : 0;
    return double(lit) / double(((rgb.height() + 3) / 4) * ((rgb.width() + 3) / 4));
}

} // namespace

class TestMpvPicture : public QObject
{
    Q_OBJECT

    bool showsPicture(QQuickWindow &window) { return litShare(window.grabWindow()) > 0.3; }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X display of the test run");
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        const QString error = m_server.startWithVideo(m_dir.path(), m_settings);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_server.stop(); }

    void drawsThePicture_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("item shown before opening") << true;
        QTest::newRow("item shown after opening") << false;
    }

    void drawsThePicture()
    {
        QFETCH(bool, shownFirst);
        MpvEngine::Options options = mpvEngineOptions(*m_settings);
        options.sound = false;
        MpvEngine engine(options);

        QQuickWindow window;
        window.resize(480, 270);
        window.setColor(Qt::black);
        QQuickItem page(window.contentItem());
        page.setSize(window.size());
        QQuickItem fullScreenPage(window.contentItem());
        fullScreenPage.setSize(window.size());
        MpvVideoItem item;
        item.setSize(window.size());
        item.setEngine(&engine);

        if (shownFirst) {
            item.setParentItem(&page);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        engine.open(QUrl(m_server.apiOrigin() + QStringLiteral("/media/hls/chapter-b/index.m3u8")), std::nullopt);
        if (!shownFirst) {
            QVERIFY(engine.error().isEmpty());
            item.setParentItem(&page);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QTRY_VERIFY_WITH_TIMEOUT(engine.isPlaying(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(window), kWaitMs);

        // Moved straight to the other page, and by way of no parent at all (its drawing
        // resources are dropped and made anew).
        item.setParentItem(&fullScreenPage);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(window), kWaitMs);
        item.setParentItem(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!showsPicture(window), kWaitMs);
        item.setParentItem(&page);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(window), kWaitMs);
        QVERIFY(engine.error().isEmpty());
        QVERIFY(engine.isPlaying());
    }

    // Either may go first; the core goes after the picture's render context in both orders.
    void engineAndItemGoInEitherOrder_data()
    {
        QTest::addColumn<bool>("engineFirst");
        QTest::newRow("engine first") << true;
        QTest::newRow("item first") << false;
    }

    void engineAndItemGoInEitherOrder()
    {
        QFETCH(bool, engineFirst);
        MpvEngine::Options options = mpvEngineOptions(*m_settings);
        options.sound = false;
        auto engine = std::make_unique<MpvEngine>(options);
        QQuickWindow window;
        window.resize(320, 180);
        window.setColor(Qt::black);
        auto item = std::make_unique<MpvVideoItem>(window.contentItem());
        item->setSize(window.size());
        item->setEngine(engine.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        engine->open(QUrl(m_server.apiOrigin() + QStringLiteral("/media/hls/chapter-a/index.m3u8")), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying() && showsPicture(window), kWaitMs);

        if (engineFirst) {
            engine.reset();
            QVERIFY(!item->engine());
            QTRY_VERIFY_WITH_TIMEOUT(!showsPicture(window), kWaitMs);
            item.reset();
        } else {
            item.reset();
            QTRY_VERIFY_WITH_TIMEOUT(!showsPicture(window), kWaitMs);
            // The sound goes on without the picture.
            const double at = engine->position();
            QTRY_VERIFY_WITH_TIMEOUT(engine->position() > at + 1.0, kWaitMs);
            QVERIFY(engine->isPlaying());
            engine.reset();
        }
        // The window still draws.
        QVERIFY(!window.grabWindow().isNull());
    }

private:
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

int main(int argc, char **argv)
{
    // mpv draws through OpenGL on a real display: the run's X display, when there is one.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestMpvPicture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpv_picture.moc"
