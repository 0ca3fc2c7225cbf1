/*
 * Checks how an event is turned into an HTTP request. A preset chooses the endpoint, the header
 * set and the time-out, while EventFields supplies the form. The first test varies the preset; the
 * second keeps one preset and varies the optional lesson and chapter ids, looking at both the
 * field list and the encoded body.
 */
#include "protocol/ApiConfig.h"
#include "protocol/EventRequest.h"
#include "support/ProtocolFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

// Makes the enum usable as a test data column. The macro specialises a Qt template, so it has to
// stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(varnelo::EventRequest::Preset)

namespace {
const QString kVersion = QStringLiteral("9c-9d");

// EventFields is filled by position, so a change in its member order must be followed here. The
// token holds a bar and a blank on purpose, to make the form encoding visible, and the last two
// values, lesson and chapter, start out absent.
EventFields fields(const QString &event)
{
    return {event,
            QStringLiteral("std-1"),
            QStringLiteral("|tok en|"),
            QStringLiteral("2"),
            QStringLiteral("C-1"),
            kVersion,
            QStringLiteral(R"({"os":"x"})"),
            std::nullopt,
            std::nullopt};
}
} // namespace

class TestEventRequest : public QObject
{
    Q_OBJECT
    BuildSettings settings = settingsFor(QStringLiteral("https://api.example"));
    // Built from settings, so it must stay declared after it: members are initialised in order of
    // declaration.
    ApiConfig api{settings};

private Q_SLOTS:
    void presetsGiveEndpointHeadersAndTimeOut_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<EventRequest::Preset>("preset");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArrayList>("headers");
        QTest::addColumn<qint64>("timeoutMs");
        const QByteArray form = "Content-Type: application/x-www-form-urlencoded";
        const QByteArray accept = "Accept: application/json";
        // The expected address comes from ApiConfig itself, so these rows check which endpoint a
        // preset picks, not how the address is spelled.
        QTest::newRow("heartbeat: default set, 60 s")
            << "SYNC" << EventRequest::Preset::Default << api.syncUrl(kVersion)
            << QByteArrayList{form, accept, "User-Agent: varnelo-Online/1.7"} << qint64(60000);
        // A time-out of 0 means that none is set.
        QTest::newRow("sync client: content type only, no time-out")
            << "PLAYING" << EventRequest::Preset::ContentType << api.syncUrl(kVersion) << QByteArrayList{form}
            << qint64(0);
        QTest::newRow("last play: own endpoint and agent, 15 s")
            << "LAST_PLAY" << EventRequest::Preset::LastPlay << api.lastPlayUrl(kVersion)
            << QByteArrayList{form, accept, "User-Agent: Tessaly-App/" + kVersion.toUtf8()} << qint64(15000);
    }
    void presetsGiveEndpointHeadersAndTimeOut()
    {
        QFETCH(QString, event);
        QFETCH(EventRequest::Preset, preset);
        QFETCH(QString, url);
        QFETCH(QByteArrayList, headers);
        QFETCH(qint64, timeoutMs);
        const EventRequest request = EventRequest::build(api, preset, fields(event));
        QCOMPARE(request.url, url);
        // Whichever endpoint is chosen, the encoded version closes the path.
        QVERIFY(request.url.endsWith(QLatin1Char('/') + kVersion));
        QByteArrayList sent;
        for (const auto &[name, value] : request.headers)
            sent << name + ": " + value;
        QCOMPARE(sent, headers);
        QCOMPARE(request.timeoutMs, timeoutMs);
    }

    void formFieldsInOrder_data()
    {
        QTest::addColumn<std::optional<QString>>("lesson");
        QTest::addColumn<std::optional<QString>>("chapter");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>() << QStringList{};
        QTest::newRow("both") << std::optional<QString>("L-1") << std::optional<QString>("CH-1")
                              << QStringList{"lesson_id", "chapter_id"};
        // Presence decides, not content: an optional holding "" still adds its field, while an
        // empty optional adds none.
        QTest::newRow("empty ids are still sent")
            << std::optional<QString>("") << std::optional<QString>("") << QStringList{"lesson_id", "chapter_id"};
        // The two ids are independent, so a chapter goes out without a lesson.
        QTest::newRow("chapter alone") << std::optional<QString>() << std::optional<QString>("CH-1")
                                       << QStringList{"chapter_id"};
    }
    void formFieldsInOrder()
    {
        QFETCH(std::optional<QString>, lesson);
        QFETCH(std::optional<QString>, chapter);
        QFETCH(QStringList, extra);
        EventFields values = fields(QStringLiteral("PLAYING"));
        values.lessonId = lesson;
        values.chapterId = chapter;
        const EventRequest request = EventRequest::build(api, EventRequest::Preset::ContentType, values);
        QCOMPARE(FormEncoding::names(request.form),
                 QStringList({"student_id", "login_token", "course_index", "course_id", "event_name", "app_version",
                              "device_info"})
                     + extra);
        // Decoding the body must give back the same fields in the same order.
        QCOMPARE(FormEncoding::decode(request.body()), request.form);
        // A literal start of the body guards against an encoder and decoder that are wrong in the
        // same way: the bar becomes %7C and the blank a plus sign.
        QCOMPARE(request.body().left(44), QByteArray("student_id=std-1&login_token=%7Ctok+en%7C&co"));
        QCOMPARE(FormEncoding::value(request.form, "event_name"), QStringLiteral("PLAYING"));
        QCOMPARE(FormEncoding::value(request.form, "app_version"), kVersion);
        QCOMPARE(FormEncoding::value(request.form, "device_info"), QStringLiteral(R"({"os":"x"})"));
        if (lesson)
            QCOMPARE(FormEncoding::value(request.form, "lesson_id"), *lesson);
    }
};

QTEST_GUILESS_MAIN(TestEventRequest)
#include "tst_event_request.moc"
