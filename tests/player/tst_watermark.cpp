// The moving watermark: the places allowed in each orientation, the distances from the edges
// with their limits, the font size and opacity for the area, an area too small for the label,
// and the cycle of jumps drawn by the real overlay in virtual time.

#include "core/Clock.h"
#include "player/VideoWatermarkController.h"
#include "player/WatermarkPlacement.h"
#include "support/LogCapture.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The QML modules are static libraries: their plugins are linked in, not looked up on disk.
Q_IMPORT_QML_PLUGIN(VarneloPlugin)
Q_IMPORT_QML_PLUGIN(Varnelo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Varnelo_PlayerPlugin)

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kEmail = QStringLiteral("somchai@example.com");

QString describe(const WatermarkPlacement::Distances &d)
{
    QStringList parts;
    const auto add = [&](const char *edge, const std::optional<double> &value) {
        if (value)
            parts << QString::fromLatin1(edge) + QLatin1Char('=') + QString::number(*value);
    };
    add("top", d.top);
    add("left", d.left);
    add("right", d.right);
    add("bottom", d.bottom);
    return parts.join(QLatin1Char(' '));
}

// The overlay as the player shows it, alone in an offscreen window.
struct Overlay
{
    Overlay(VirtualClock &clock, int intervalMs, QSize windowSize)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import Varnelo.Player\nVideoWatermarkOverlay {}", QUrl());
        QObject *made = component.createWithInitialProperties({{"clock", QVariant::fromValue<Clock *>(&clock)},
                                                               {"email", kEmail},
                                                               {"courseId", "C1"},
                                                               {"baseOpacity", 0.5},
                                                               {"interval", intervalMs}});
        if (!made)
            qFatal("%s", qPrintable(component.errorString()));
        item = qobject_cast<QQuickItem *>(made);
        controller = item->property("controller").value<VideoWatermarkController *>();
        label = item->findChild<QQuickItem *>(QStringLiteral("movingWatermark"));
        if (!controller || !label)
            qFatal("the overlay has no controller or label");
        window.resize(windowSize);
        item->setParentItem(window.contentItem());
        item->setSize(windowSize);
    }
    void show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window is not shown");
    }
    // One more frame drawn, with whatever a jump waiting for it does.
    bool frame()
    {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        return swapped.wait();
    }
    // The fade has run to its end.
    bool settled() const { return label->opacity() == 1.0; }

    QQmlEngine engine;
    QQuickWindow window;
    QPointer<QQuickItem> item;
    VideoWatermarkController *controller = nullptr;
    QQuickItem *label = nullptr;
};

} // namespace

class TestWatermark : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void placesPerOrientation_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<int>>("allowed"); // in order
        const QList<int> landscape{1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
        const QList<int> portrait{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
        QTest::newRow("landscape: never 5 to 8") << QSize(1280, 800) << landscape;
        QTest::newRow("portrait: never 9 and 10") << QSize(700, 900) << portrait;
        QTest::newRow("a square window is portrait") << QSize(800, 800) << portrait;
    }

    // Each draw of the random source picks the next allowed place: every one is reachable, no
    // other comes, and the draw is over exactly the allowed ones.
    void placesPerOrientation()
    {
        QFETCH(QSize, window);
        QFETCH(QList<int>, allowed);
        VideoWatermarkController controller;
        controller.setAreaWidth(window.width());
        controller.setAreaHeight(window.height());
        QList<int> bounds;
        int next = 0;
        controller.setRandom([&](int bound) {
            bounds << bound;
            return next++;
        });
        QList<int> taken;
        for (int i = 0; i < allowed.size(); ++i) {
            controller.show(window.width(), window.height());
            taken << controller.place();
        }
        QCOMPARE(taken, allowed);
        QCOMPARE(bounds, QList<int>(allowed.size(), int(allowed.size())));
    }

    void distances_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QString>("expected");
        QTest::newRow("place 4: right raised to 40, bottom as is") << 4 << QSizeF(1000, 500) << "right=40 bottom=25";
        QTest::newRow("place 11") << 11 << QSizeF(1000, 500) << "top=125 left=100";
        QTest::newRow("place 1 within its limits") << 1 << QSizeF(1000, 500) << "top=25 left=30";
        QTest::newRow("place 5: only the top") << 5 << QSizeF(1000, 500) << "top=40";
        QTest::newRow("place 3: bottom raised to 20") << 3 << QSizeF(1000, 300) << "left=30 bottom=20";
        QTest::newRow("place 18: top lowered to 98 % less 20") << 18 << QSizeF(100, 30) << "top=9.4 right=40";
        QTest::newRow("place 13: left lowered to 98 % less 40") << 13 << QSizeF(44, 500) << "left=3.12 bottom=125";
    }

    void distances()
    {
        QFETCH(int, place);
        QFETCH(QSizeF, area);
        QFETCH(QString, expected);
        const WatermarkPlace &p = WatermarkPlacement::places()[place - 1];
        QCOMPARE(describe(WatermarkPlacement::distances(p, area.width(), area.height())), expected);
    }

    void fontAndOpacity_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<double>("opacity");
        QTest::newRow("inline 800x450") << QSizeF(800, 450) << 0.55 << 9.0 << 0.55;
        QTest::newRow("full screen 1920x1080") << QSizeF(1920, 1080) << 0.5 << 20.0 << 0.45;
        QTest::newRow("portrait, smaller side 300: raised to 8") << QSizeF(300, 500) << 0.55 << 8.0 << 0.55;
        QTest::newRow("landscape 1280x720") << QSizeF(1280, 720) << 0.55 << 16.8 << 0.55;
        QTest::newRow("599: base 10") << QSizeF(599, 599) << 0.55 << 599 / 600.0 * 10 << 0.55;
        QTest::newRow("600: base 12") << QSizeF(600, 600) << 0.55 << 12.0 << 0.55;
        QTest::newRow("below 400: opacity at least 0.4") << QSizeF(399, 399) << 0.2 << 8.0 << 0.4;
        QTest::newRow("below 800: opacity at most 0.7") << QSizeF(1280, 799) << 0.9 << 799 / 600.0 * 14 << 0.7;
        QTest::newRow("from 800: 90 %, at most 0.6") << QSizeF(1280, 800) << 0.9 << 800 / 600.0 * 14 << 0.6;
        QTest::newRow("from 800: 90 %, at least 0.2") << QSizeF(1920, 1080) << 0.1 << 20.0 << 0.2;
    }

    void fontAndOpacity()
    {
        QFETCH(QSizeF, area);
        QFETCH(double, base);
        QFETCH(double, fontSize);
        QFETCH(double, opacity);
        QCOMPARE(WatermarkPlacement::fontSize(area.width(), area.height()), fontSize);
        QCOMPARE(WatermarkPlacement::opacity(base, area.width(), area.height()), opacity);
    }

    void tooSmallArea_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<bool>("fits");
        QTest::newRow("42x21") << QSizeF(42, 21) << true;
        QTest::newRow("41 wide") << QSizeF(41, 300) << false;
        QTest::newRow("20 high") << QSizeF(300, 20) << false;
        QTest::newRow("not laid out yet") << QSizeF(0, 0) << false;
    }

    // Where the limits cross nothing is drawn, rather than a label pushed out of the area.
    void tooSmallArea()
    {
        QFETCH(QSizeF, area);
        QFETCH(bool, fits);
        VirtualClock clock;
        Overlay o(clock, 8000, QSize(640, 360));
        o.show();
        QTRY_VERIFY(o.settled());
        o.item->setSize(area);
        QCOMPARE(o.label->isVisible(), fits);
    }

    // Every 8 s a new place after the next frame, each time from full transparency; nothing
    // while the overlay is hidden; nothing more once it is gone.
    void cycle()
    {
        VirtualClock clock;
        LogCapture log;
        Overlay o(clock, 8000, QSize(1280, 720));
        int next = 0;
        o.controller->setRandom([&](int) { return next++; });
        QList<double> opacityAtJump;
        connect(o.controller, &VideoWatermarkController::jumped, this, [&] { opacityAtJump << o.label->opacity(); });
        o.show();

        // Shown once at once, then every 8 s: landscape places 1, 2, 3, 4 in turn.
        QTRY_COMPARE(o.controller->place(), 1);
        QTRY_VERIFY(o.settled());
        for (int place : {2, 3, 4}) {
            clock.advance(7999);
            QVERIFY(o.frame());
            QCOMPARE(o.controller->place(), place - 1);
            QVERIFY(o.settled());
            clock.advance(1);
            QTRY_COMPARE(o.controller->place(), place);
            QTRY_VERIFY(o.settled());
        }
        QCOMPARE(opacityAtJump, QList<double>(4, 0.0));
        QCOMPARE(log.lines().filter(QStringLiteral("[Watermark] pos(top=")).size(), 4);
        QVERIFY(log.has(QStringLiteral("[Watermark] pos(top=0.05, left=0.03, right=null, bottom=null) "
                                       "window=1280x720 email=somchai@example.com")));
        QVERIFY(log.has(QStringLiteral("[Watermark] pos(top=null, left=null, right=0.03, bottom=0.05) "
                                       "window=1280x720 email=somchai@example.com")));

        // Hidden: the tick comes and goes without a jump; shown again, the next one jumps.
        o.item->setVisible(false);
        clock.advance(8000);
        QVERIFY(o.frame());
        QCOMPARE(o.controller->place(), 4);
        o.item->setVisible(true);
        clock.advance(8000);
        QTRY_COMPARE(o.controller->place(), 9);

        // Disposed: the timer goes with it.
        QVERIFY(o.controller->isCycling());
        QCOMPARE(clock.activeTimerCount(), 1);
        delete o.item;
        QCOMPARE(clock.activeTimerCount(), 0);
        log.clear();
        clock.advance(60000);
        QVERIFY(!log.hasPrefix(QStringLiteral("[Watermark]")));
    }
};

QTEST_MAIN(TestWatermark)
#include "tst_watermark.moc"
