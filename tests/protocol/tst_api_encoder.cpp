/*
 * Exercises the scrambling of text into dash-separated lower-case hex parts and the decoding back.
 * UTF-16 units from 0 to 254 go through one rule and give two digits; higher units go through a
 * second one. Round trips show that both directions agree, fixed answers pin the actual output,
 * and the remaining cases cover units that are dropped and input the decoder skips or rejects.
 */
#include "protocol/ApiEncoder.h"
#include "support/LogCapture.h"

#include <QRegularExpression>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

class TestApiEncoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("version") << "windows|1.7";
        QTest::newRow("fallback") << "android|1.5";
        QTest::newRow("thai") << QString::fromUtf8("คอร์สเรียน");
        // 254 is the last unit of the first rule and 255 the first of the second, so the parts are
        // 5b, 5ac3 and a5. The zero unit must not cut the string short.
        QTest::newRow("latin-1 edge") << QString(QChar(254)) + QChar(255) + QChar(0);
        QTest::newRow("mixed") << QString::fromUtf8("A z~ é€ ก");
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString encoded = ApiEncoder::hexStringWithLittleEncode(plain);
        // Only whole bytes with single dashes between them match, so an odd digit count or an
        // empty part fails here even where the decoder would put up with it.
        static const QRegularExpression shape("^[0-9a-f]{2}([0-9a-f]{2})*(-[0-9a-f]{2}([0-9a-f]{2})*)*$");
        QVERIFY2(shape.match(encoded).hasMatch(), qPrintable(encoded));
        QCOMPARE(ApiEncoder::stringFromLittleDecode(encoded), plain);
    }

    // Worked out by hand from the constants: with the subtraction from all ones, the first rule is
    // unit ^ 0xA5 and the second unit ^ 0x5A3C. A round trip alone passes when both sides share a fault.
    void knownAnswers_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
        // 'w' is 0x77, and 0x77 ^ 0xA5 gives d2, the first and seventh part.
        QTest::newRow("version") << "windows|1.7"
                                 << "d2-cc-cb-c1-ca-d2-d6-d9-94-8b-92";
        QTest::newRow("fallback") << "android|1.5"
                                  << "c4-cb-c1-d7-ca-cc-c1-d9-94-8b-90";
        // Padding on both rules (0xA5 -> 00, 0xAA -> 0f, 0x5B1F -> 0123), Thai and the euro sign.
        const QString mixed = QString(QChar(0xA5)) + QChar(0xAA) + QChar(0x5B1F) + QChar(0x0E01) + QChar(0x20AC);
        QTest::newRow("padding and 16-bit") << mixed << "00-0f-0123-543d-7a90";
    }
    void knownAnswers()
    {
        QFETCH(QString, plain);
        QFETCH(QString, scrambled);
        QCOMPARE(ApiEncoder::hexStringWithLittleEncode(plain), scrambled);
        QCOMPARE(ApiEncoder::stringFromLittleDecode(scrambled), plain);
    }

    void rulesMapIntoTheirRanges()
    {
        for (unsigned c = 0; c <= 254; ++c) {
            const QString e = ApiEncoder::hexStringWithLittleEncode(QString(QChar(char16_t(c))));
            QCOMPARE(e.size(), 2);
        }
        // Everything the client itself encodes is ASCII; Thai and Latin code units land above 255.
        for (unsigned c : {255u, 0x0E01u, 0x20ACu, 0xFFFEu}) {
            // For example 0x00FF ^ 0x5A3C is 0x5AC3, four digits although the unit itself fits in
            // a byte.
            const QString e = ApiEncoder::hexStringWithLittleEncode(QString(QChar(char16_t(c))));
            QCOMPARE(e.size(), 4);
        }
    }

    void emptyPartsAreDropped()
    {
        // 0xFFFF at either end must leave neither a stray dash nor a character after decoding.
        const QString encoded = ApiEncoder::hexStringWithLittleEncode(QString(QChar(0xFFFF)) + "a" + QChar(0xFFFF));
        QVERIFY(!encoded.startsWith('-') && !encoded.endsWith('-') && !encoded.contains("--"));
        QCOMPARE(ApiEncoder::stringFromLittleDecode(encoded), QStringLiteral("a"));
    }

    void decoderIsLenient()
    {
        const QStringList parts = ApiEncoder::hexStringWithLittleEncode("ab").split('-');
        LogCapture log;
        // The parts are c4 and c7, so the decoder sees " 0xc4 -zz-0XC7-": blanks, both prefix
        // spellings, upper case, a bad part and an empty last one.
        const QString messy = " 0x" + parts[0] + " -zz-" + "0X" + parts[1].toUpper() + "-";
        QCOMPARE(ApiEncoder::stringFromLittleDecode(messy), QStringLiteral("ab"));
        QVERIFY(log.hasPrefix("[DEBUG] stringFromLittleDecode - skipping invalid part: "));

        // 0x1ffff is 131071, more than one UTF-16 unit can hold, so the part is skipped and
        // nothing remains.
        QCOMPARE(ApiEncoder::stringFromLittleDecode("1ffff"), QString());
        QVERIFY(log.has("[DEBUG] stringFromLittleDecode - skipping out of range char code: 131071"));
        QCOMPARE(ApiEncoder::stringFromLittleDecode(""), QString());
        QVERIFY(log.has("[DEBUG] stringFromLittleDecode - empty input, returning empty string"));
    }
};

QTEST_GUILESS_MAIN(TestApiEncoder)
#include "tst_api_encoder.moc"
