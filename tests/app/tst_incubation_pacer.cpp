// The incubation pacer makes what QML creates asynchronously over several turns of the event
// loop, with or without a window to follow, and finishes it.

#include "app/IncubationPacer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

using namespace varnelo;

class TestIncubationPacer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makesAsynchronousObjectsOverSeveralTurns()
    {
        IncubationPacer pacer;
        QQmlEngine engine;
        engine.setIncubationController(&pacer);
        QQmlComponent component(&engine);
        // Far more than one step's worth: two thousand texts, made inside an asynchronous Loader.
        component.setData(R"(
            import QtQuick
            Item {
                readonly property int status: loader.status
                readonly property int made: loader.item ? loader.item.children.length : 0
                Loader {
                    id: loader
                    asynchronous: true
                    sourceComponent: Column {
                        Repeater { model: 2000; Text { text: "card " + index } }
                    }
                }
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        QCOMPARE(root->property("status").toInt(), int(QQuickLoader_Loading));
        QCoreApplication::processEvents(); // one step
        QCOMPARE(root->property("status").toInt(), int(QQuickLoader_Loading));
        QVERIFY(pacer.incubatingObjectCount() > 0);

        QTRY_COMPARE(root->property("status").toInt(), int(QQuickLoader_Ready));
        QCOMPARE(root->property("made").toInt(), 2000 + 1); // the texts and the Repeater
        QCOMPARE(pacer.incubatingObjectCount(), 0);
    }

    // Following a shown window, it steps between the window's frames: the objects are made
    // while the window goes on drawing, and finished.
    void makesThemBetweenTheFramesOfAWindow()
    {
        IncubationPacer pacer;
        QQmlEngine engine;
        engine.setIncubationController(&pacer);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            Window {
                width: 200; height: 200; visible: true
                readonly property int status: loader.status
                Loader {
                    id: loader
                    active: false
                    asynchronous: true
                    sourceComponent: Column {
                        Repeater { model: 2000; Text { text: "card " + index } }
                    }
                }
                function load() { loader.active = true }
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        pacer.followFrames(window);
        int frames = 0;
        connect(window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });

        QMetaObject::invokeMethod(window, "load");
        QCOMPARE(window->property("status").toInt(), int(QQuickLoader_Loading));
        QTRY_COMPARE(window->property("status").toInt(), int(QQuickLoader_Ready));
        QVERIFY2(frames > 1, qPrintable(QString::number(frames)));
    }

private:
    // Loader.status: Null, Ready, Loading, Error.
    static constexpr int QQuickLoader_Ready = 1;
    static constexpr int QQuickLoader_Loading = 2;
};

QTEST_MAIN(TestIncubationPacer)
#include "tst_incubation_pacer.moc"
