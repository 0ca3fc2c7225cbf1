#include "core/Json.h"

#include <QTest>

using namespace varnelo;

class TestJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looseReaders_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer"); // -999: none
        QTest::addColumn<qint64>("integerFromText");
        QTest::newRow("one") << QByteArray("1") << true << "1" << qint64(1) << qint64(1);
        QTest::newRow("true") << QByteArray("true") << true << "true" << qint64(-999) << qint64(-999);
        QTest::newRow("text one") << QByteArray("\"1\"") << false << "1" << qint64(-999) << qint64(1);
        QTest::newRow("real") << QByteArray("754.9") << false << "754.9" << qint64(754) << qint64(754);
        QTest::newRow("negative real") << QByteArray("-2.5") << false << "-2.5" << qint64(-2) << qint64(-2);
        QTest::newRow("huge real") << QByteArray("1e300") << false << "1e+300" << qint64(-999) << qint64(-999);
        QTest::newRow("null") << QByteArray("null") << false << "" << qint64(-999) << qint64(-999);
        QTest::newRow("text word") << QByteArray("\"abc\"") << false << "abc" << qint64(-999) << qint64(-999);
        QTest::newRow("object") << QByteArray("{\"a\":1}") << false << "{\"a\":1}" << qint64(-999) << qint64(-999);
    }
    void looseReaders()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, flag);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(qint64, integerFromText);
        const auto parsed = json::parse(value);
        QVERIFY(parsed);
        QCOMPARE(json::flag(*parsed), flag);
        QCOMPARE(json::text(*parsed), text);
        QCOMPARE(json::integer(*parsed).value_or(-999), integer);
        QCOMPARE(json::integer(*parsed, true).value_or(-999), integerFromText);
    }

    // A key as the readers of records see it: null is "not set", and only a string is a string.
    void keyReaders_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("textOf");
        QTest::addColumn<QString>("optString"); // "<none>": nullopt
        QTest::newRow("absent") << QByteArray("{}") << false << "" << "<none>";
        QTest::newRow("null") << QByteArray("{\"k\":null}") << false << "" << "<none>";
        QTest::newRow("text") << QByteArray("{\"k\":\"abc\"}") << true << "abc" << "abc";
        QTest::newRow("empty text") << QByteArray("{\"k\":\"\"}") << true << "" << "";
        QTest::newRow("number") << QByteArray("{\"k\":12}") << true << "12" << "<none>";
        QTest::newRow("object") << QByteArray("{\"k\":{\"a\":1}}") << true << "{\"a\":1}" << "<none>";
        QTest::newRow("no object") << QByteArray("[\"k\"]") << false << "" << "<none>";
    }
    void keyReaders()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, present);
        QFETCH(QString, textOf);
        QFETCH(QString, optString);
        const auto parsed = json::parse(object);
        QVERIFY(parsed);
        QCOMPARE(json::present(*parsed, "k") != nullptr, present);
        QCOMPARE(json::present(json::find(*parsed, "k")), present);
        QCOMPARE(json::textOf(*parsed, "k"), textOf);
        QCOMPARE(json::optString(*parsed, "k").value_or(QStringLiteral("<none>")), optString);
        QCOMPARE(json::stringOf(*parsed, "k"), optString == QStringLiteral("<none>") ? QString() : optString);
    }

    void parsingNeverThrows()
    {
        QVERIFY(!json::parse("{oops"));
        QVERIFY(!json::parse("\xff\xfe"));
        QVERIFY(!json::parseObject("[1,2]"));
        QVERIFY(json::parseObject("{\"b\":1,\"a\":2}"));
        // Key order is kept as sent.
        QCOMPARE(json::dump(*json::parseObject("{\"b\":1,\"a\":2}")), QStringLiteral("{\"b\":1,\"a\":2}"));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
