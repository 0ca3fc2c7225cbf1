#include "core/Json.h"

#include <QTest>

using namespace varnelo;

namespace {
// The kind of every value in the tree, in order: equal values of different kinds (an unsigned
// and a signed 1, a real 1.0) print alike but are read differently.
QString kinds(const Json &value)
{
    QString out = QString::number(int(value.type()));
    if (value.is_structured()) {
        out += QLatin1Char('(');
        for (const Json &item : value)
            out += kinds(item) + QLatin1Char(' ');
        out += QLatin1Char(')');
    }
    return out;
}
} // namespace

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
        QTest::newRow("integer past the signed range")
            << QByteArray("18446744073709551615") << false << "18446744073709551615" << qint64(-999) << qint64(-999);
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
        QTest::newRow("absent") << QByteArray("{}") << false << ""
                                << "<none>";
        QTest::newRow("null") << QByteArray("{\"k\":null}") << false << ""
                              << "<none>";
        QTest::newRow("text") << QByteArray("{\"k\":\"abc\"}") << true << "abc"
                              << "abc";
        QTest::newRow("empty text") << QByteArray("{\"k\":\"\"}") << true << ""
                                    << "";
        QTest::newRow("number") << QByteArray("{\"k\":12}") << true << "12"
                                << "<none>";
        QTest::newRow("object") << QByteArray("{\"k\":{\"a\":1}}") << true << "{\"a\":1}"
                                << "<none>";
        QTest::newRow("no object") << QByteArray("[\"k\"]") << false << ""
                                   << "<none>";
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

    // The one reader gives exactly what nlohmann reads from the same text, and refuses what it
    // refuses; with spare bytes after the text (filled with junk) as without.
    void readsAsNlohmannDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("object") << QByteArray(
            "{\"b\":{\"x\":[1,\"two\",null,true,false]},\"a\":{},\"c\":[],\"d\":\"\"}");
        QTest::newRow("repeated key") << QByteArray("{\"a\":1,\"b\":2,\"a\":{\"c\":3}}");
        QTest::newRow("integer kinds") << QByteArray(
            "[0,1,-1,9223372036854775807,9223372036854775808,18446744073709551615,-9223372036854775808]");
        QTest::newRow("integers past 64 bits") << QByteArray("[18446744073709551616,-9223372036854775809]");
        QTest::newRow("reals") << QByteArray("[1.0,1e2,-0.0,2.5E+3,1.5e-400,0.1,-754.9]");
        QTest::newRow("escapes") << QByteArray("[\"a\\u00e9\\ud83d\\ude00\\n\\t\\/\\\"\\\\\",\"\\u0000\"]");
        QTest::newRow("thai text") << QByteArray("{\"ชื่อ\":\"คณิตศาสตร์ ม.4\"}");
        QTest::newRow("white space around") << QByteArray(" \n{ \"a\" : [ 1 , 2 ] }\r\n\t");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}");
        QTest::newRow("nesting at the depth limit")
            << QByteArray(json::kMaxDepth, '[') + QByteArray(json::kMaxDepth, ']');
        QTest::newRow("text alone") << QByteArray("\"x\"");
        QTest::newRow("number alone") << QByteArray("42");
        QTest::newRow("null alone") << QByteArray("null");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("blank") << QByteArray(" \n");
        QTest::newRow("trailing comma") << QByteArray("{\"a\":1,}");
        QTest::newRow("trailing comma in list") << QByteArray("[1,]");
        QTest::newRow("two values") << QByteArray("1 2");
        QTest::newRow("trailing junk") << QByteArray("{} x");
        QTest::newRow("raw tab in text") << QByteArray("\"a\tb\"");
        QTest::newRow("lone surrogate") << QByteArray("\"\\ud800\"");
        QTest::newRow("invalid utf-8") << QByteArray("\"\xff\"");
        QTest::newRow("leading zero") << QByteArray("01");
        QTest::newRow("bare point") << QByteArray("1.");
        QTest::newRow("real out of range") << QByteArray("1e400");
        QTest::newRow("cut short") << QByteArray("{\"a\":[1,2");
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}");
        QTest::newRow("misspelt null") << QByteArray("nul");
    }
    void readsAsNlohmannDoes()
    {
        QFETCH(QByteArray, text);
        const Json reference = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
        QByteArray spare = text + QByteArray(100, '{');
        spare.truncate(text.size());
        for (const QByteArray &input : {text, spare}) {
            const std::optional<Json> ours = json::parse(input);
            QCOMPARE(ours.has_value(), !reference.is_discarded());
            if (ours) {
                QCOMPARE(json::dump(*ours), json::dump(reference));
                QCOMPARE(kinds(*ours), kinds(reference));
            }
        }
    }

    // A text nested deeper than the limit is refused whichever parser reads it, and before any
    // walk over it; brackets inside strings are text, not nesting.
    void refusesTextsNestedTooDeep_data()
    {
        const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        const auto objects = [](int depth) {
            return QByteArray("{\"a\":").repeated(depth) + "1" + QByteArray(depth, '}');
        };
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::newRow("arrays at the limit") << arrays(json::kMaxDepth) << true;
        QTest::newRow("arrays past the limit") << arrays(json::kMaxDepth + 1) << false;
        QTest::newRow("objects at the limit") << objects(json::kMaxDepth) << true;
        QTest::newRow("objects past the limit") << objects(json::kMaxDepth + 1) << false;
        QTest::newRow("30,000 arrays") << arrays(30000) << false;
        QTest::newRow("30,000 objects") << objects(30000) << false;
        QTest::newRow("30,000 arrays, never closed") << QByteArray(30000, '[') << false;
        QTest::newRow("a reply with a deep member")
            << QByteArray("{\"AppMessage\":\"Done!\",\"Data\":") + arrays(30000) + "}" << false;
        // simdjson refuses a byte order mark, and nlohmann, which reads it, accepts any depth.
        QTest::newRow("byte order mark, at the limit") << bom + arrays(json::kMaxDepth) << true;
        QTest::newRow("byte order mark, past the limit") << bom + arrays(json::kMaxDepth + 1) << false;
        QTest::newRow("integer past 64 bits, deep")
            << QByteArray(30000, '[') + "18446744073709551616" + QByteArray(30000, ']') << false;
        const QByteArray brackets = QByteArray(30000, '[') + "\\\"{" + QByteArray(30000, '{');
        QTest::newRow("brackets inside a string") << "[\"" + brackets + "\"]" << true;
        QTest::newRow("brackets inside a string, byte order mark") << bom + "[\"" + brackets + "\"]" << true;
    }
    void refusesTextsNestedTooDeep()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const std::optional<Json> value = json::parse(text);
        QCOMPARE(value.has_value(), read);
        if (value)
            QCOMPARE(json::dumpUtf8(*value).size() > 0, true);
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
