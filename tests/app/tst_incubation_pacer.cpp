// The incubation pacer makes what QML creates asynchronously over several turns of the event
// loop, also without a window to drive it, and finishes it.

#include "app/IncubationPacer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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

private:
    // Loader.status: Null, Ready, Loading, Error.
    static constexpr int QQuickLoader_Ready = 1;
    static constexpr int QQuickLoader_Loading = 2;
};

QTEST_MAIN(TestIncubationPacer)
#include "tst_incubation_pacer.moc"
