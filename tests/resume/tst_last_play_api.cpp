/*
 * Runs LastPlayAPI against a scripted local server and checks three things: the LAST_PLAY request
 * it sends, the record or empty result it returns, and the log line that tells the reason. Tests
 * build their own ProtocolFixture, so server, settings and virtual clock start fresh. The reply is
 * set first, then the log capture, then the call is awaited. The later tests need no server: they
 * hand JSON straight to DeviceInfoParser::getVdoCurrentTime and check the position or the exact
 * log output. Functions ending in _data supply the rows for the test of the same name.
 */
#include "resume/LastPlayAPI.h"
#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/ProtocolFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// The position occurs twice: vdo_second holds 95, while device_info holds 95.5 inside a JSON
// object that is itself stored as text. The record is compared as a whole, so the API has to hand
// Data back unchanged, with device_info still as text.
const Json kRecord = {{"course_id", "C1"},
                      {"lesson_id", "L2"},
                      {"chapter_id", "CH3"},
                      {"chapter_video_path", "https://127.0.0.1/v.m3u8"},
                      {"lesson_color_code", "#123456"},
                      {"start_datetime", "2026-01-10 09:00:00"},
                      {"finish_datetime", "2026-01-10 09:30:00"},
                      {"vdo_second", 95},
                      {"device_info", "{\"vdo_current_time\":95.5}"}};

// LAST_PLAY answered with this status and body. A redirect names a place that has a record:
// following it would be a success.
std::optional<Json> answeredWith(ProtocolFixture &f, int status, const QByteArray &body)
{
    // The handler stays in f.server after this function returns, so status and body are captured
    // by value; only the fixture, which owns the server, is held by reference.
    f.server.setHandler([&f, status, body](const TestRequest &request) {
        // This path is reached only by a client that follows the Location header, and it would
        // turn the expected empty result into a record.
        if (request.path == "/elsewhere")
            return TestReply::json({{"AppMessage", "Done!"}, {"Data", kRecord}});
        TestReply reply = TestReply::text(body, status);
        // Integer division picks the status class: 307 / 100 is 3 and gets a Location header,
        // while 503 gives 5 and 200 gives 2.
        if (status / 100 == 3)
            reply.headers.append({"Location", f.server.origin().toUtf8() + "/elsewhere"});
        return reply;
    });
    // The API object is local, so the call is awaited here to the end; returning the pending task
    // would leave it with a destroyed object.
    LastPlayAPI api(f.http, f.apiConfig, f.deviceInfo);
    return await(api.getLastPlay("C1", 1, "|t|", "std-1"));
}
}

class TestLastPlayApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsTheLastPlayEvent()
    {
        ProtocolFixture f;
        f.server.replyWith(TestReply::json({{"AppMessage", "Done!"}, {"Data", kRecord}}));
        LastPlayAPI api(f.http, f.apiConfig, f.deviceInfo);
        LogCapture log;
        // Index 4 differs from the 1 used elsewhere, so a fixed value in the form would show up
        // below.
        const auto record = await(api.getLastPlay("C1", 4, "|secret-token|", "std-1001"));
        QVERIFY(record);
        QVERIFY(*record == kRecord);

        QCOMPARE(f.server.requestCount(), 1);
        const TestRequest &req = f.server.requests().first();
        const QString version = f.deviceInfo.getAppVersion();
        QCOMPARE(QString::fromUtf8(req.path), "/" + f.settings.lastPlayPathToken + "/" + version);
        // Lists are compared element by element, so this pins the order of the form fields as well
        // as their names.
        QCOMPARE(FormEncoding::names(req.form()), (QStringList{"student_id", "login_token", "course_index", "course_id",
                                                               "event_name", "app_version", "device_info"}));
        QCOMPARE(req.field("course_index"), QStringLiteral("4"));
        QCOMPARE(req.field("event_name"), QStringLiteral("LAST_PLAY"));
        QCOMPARE(req.field("app_version"), version);
        // Only the tail is compared, because the rest describes the device. Position and duration
        // have to come last and be written as 0.0, not 0.
        QVERIFY(req.field("device_info").endsWith("\"vdo_current_time\":0.0,\"vdo_duration\":0.0}"));
        QCOMPARE(req.header("User-Agent"), "Tessaly-App/" + version.toUtf8());
        QCOMPARE(req.header("Accept"), QByteArray("application/json"));

        QVERIFY(log.has("[LastPlay] 📡 Fetching fresh from API (no cache): C1"));
        QVERIFY(log.has("[LastPlay] ✅ Last play data retrieved:"));
        // The path token counts as a secret just like the login token: no log line may contain
        // either of them.
        QVERIFY(log.lineWithSecret({"|secret-token|", f.settings.lastPlayPathToken}).isEmpty());
    }

    void noRecord_data()
    {
        // All rows end in the same empty result, so the log line is what tells one cause from
        // another.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("empty object") << 200 << QByteArray("{\"AppMessage\":\"Done!\",\"Data\":{}}")
                                      << "[LastPlay] ℹ️ No last play data available (Data is empty or not a Map)";
        QTest::newRow("empty list") << 200 << QByteArray("{\"AppMessage\":\"Done!\",\"Data\":[]}")
                                    << "[LastPlay] ℹ️ No last play data available (Data is empty or not a Map)";
        // Data holds a course here, yet it must be ignored because AppMessage is not "Done!".
        QTest::newRow("other message") << 200 << QByteArray("{\"AppMessage\":\"Nope\",\"Data\":{\"course_id\":\"C1\"}}")
                                       << "[LastPlay] ❌ Server response: Nope";
        QTest::newRow("http error") << 503 << QByteArray("down") << "[LastPlay] ❌ HTTP Error: 503";
        QTest::newRow("redirect is not followed") << 307 << QByteArray("moved") << "[LastPlay] ❌ HTTP Error: 307";
    }
    void noRecord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        ProtocolFixture f;
        LogCapture log;
        QVERIFY(!answeredWith(f, status, body));
        // A count of one rules out a retry after an error as well as a followed redirect.
        QCOMPARE(f.server.requestCount(), 1);
        QVERIFY2(log.has(logLine), qPrintable(log.lines().join('\n')));
    }

    void undecodableReplyIsNoRecord()
    {
        ProtocolFixture f;
        LogCapture log;
        // Status 200 gets past the HTTP check, so the failure comes from decoding the body. The
        // end of the log line depends on the error text, hence the prefix check.
        QVERIFY(!answeredWith(f, 200, "<html>"));
        QCOMPARE(f.server.requestCount(), 1);
        QVERIFY(log.hasPrefix("[LastPlay] ❌ Error getting last play: "));
    }

    void slowReplyGivesNothingAfter15Seconds()
    {
        ProtocolFixture f;
        f.server.replyWith(TestReply::hold());
        LastPlayAPI api(f.http, f.apiConfig, f.deviceInfo);
        LogCapture log;
        auto pending = start(api.getLastPlay("C1", 1, "|t|", "std-1"));
        // The request has to be at the server before the clock moves; otherwise the timeout might
        // not be running yet and the steps below would measure nothing.
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        // 14999 ms must leave the call pending and 1 ms more makes 15000, which pins the limit to
        // the millisecond without waiting in real time.
        f.clock.advance(14999);
        QVERIFY(!pending.done());
        f.clock.advance(1);
        QVERIFY(waitUntil([&] { return pending.done(); }));
        QVERIFY(!pending.value());
        QVERIFY(log.hasPrefix("[LastPlay] ❌ Error getting last play: "));
    }

    void positionFromDeviceInfo_data()
    {
        // Rows cover the shapes a position can arrive in: device_info as text or as an object, the
        // number bare or quoted, and the whole record optionally wrapped in Data.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<double>("expected");
        QTest::newRow("object in text") << QByteArray("{\"device_info\":\"{\\\"vdo_current_time\\\":125.5}\"}")
                                        << 125.5;
        QTest::newRow("number as text") << QByteArray("{\"device_info\":\"{\\\"vdo_current_time\\\":\\\"90\\\"}\"}")
                                        << 90.0;
        QTest::newRow("object given") << QByteArray("{\"device_info\":{\"vdo_current_time\":12}}") << 12.0;
        QTest::newRow("Data object") << QByteArray("{\"Data\":{\"device_info\":\"{\\\"vdo_current_time\\\":7.0}\"}}")
                                     << 7.0;
        // The first element has no device_info and the second has one without a position. Both are
        // passed over, and the third gives 3.0.
        QTest::newRow("Data list, first with a position wins") << QByteArray(
            "{\"Data\":[{\"x\":1},{\"device_info\":\"{}\"},{\"device_info\":\"{\\\"vdo_current_time\\\":3}\"}]}")
                                                               << 3.0;
    }
    void positionFromDeviceInfo()
    {
        QFETCH(QByteArray, record);
        QFETCH(double, expected);
        // The parse result is dereferenced unchecked, so the outer text of each row must be valid
        // JSON; broken text belongs inside device_info.
        const auto time = DeviceInfoParser::getVdoCurrentTime(*json::parse(record));
        QVERIFY(time);
        QCOMPARE(*time, expected);
    }

    void noPositionInDeviceInfo_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("lines"); // everything written
        QTest::newRow("not a number")
            << QByteArray("{\"device_info\":\"{\\\"vdo_current_time\\\":\\\"abc\\\"}\"}")
            << QStringList{"[DeviceInfoParser] ⚠️ Error parsing vdo_current_time from string: not a number: abc"};
        QTest::newRow("undecodable text")
            << QByteArray("{\"device_info\":\"{oops\"}")
            << QStringList{"[DeviceInfoParser] ⚠️ Error parsing vdo_current_time from "
                           "string: device_info is not a JSON object"};
        // A Data member that is text ends the search silently: the device_info beside it, with
        // position 1, is not used and nothing is logged.
        QTest::newRow("Data text") << QByteArray("{\"Data\":\"x\",\"device_info\":\"{\\\"vdo_current_time\\\":1}\"}")
                                   << QStringList();
        QTest::newRow("none") << QByteArray("{\"course_id\":\"C1\"}")
                              << QStringList{"[DeviceInfoParser] ℹ️ No device_info found in server response"};
        // A place that no video has never becomes a seek target.
        QTest::newRow("beyond any video")
            << QByteArray("{\"device_info\":\"{\\\"vdo_current_time\\\":1e300}\"}")
            << QStringList{"[DeviceInfoParser] ⚠️ vdo_current_time 1e+300 out of range (0 to 86400 s) - ignored"};
        // A double cannot hold 9223372036854775807 exactly, so the logged number is the rounded
        // one, ending in 6000.
        QTest::newRow("INT64 max as text")
            << QByteArray("{\"device_info\":{\"vdo_current_time\":\"9223372036854775807\"}}")
            << QStringList{
                   "[DeviceInfoParser] ⚠️ vdo_current_time 9223372036854776000 out of range (0 to 86400 s) - "
                   "ignored"};
        QTest::newRow("negative")
            << QByteArray("{\"device_info\":{\"vdo_current_time\":-1}}")
            << QStringList{"[DeviceInfoParser] ⚠️ vdo_current_time -1 out of range (0 to 86400 s) - ignored"};
    }
    void noPositionInDeviceInfo()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, lines);
        LogCapture log;
        QVERIFY(!DeviceInfoParser::getVdoCurrentTime(*json::parse(record)));
        // Comparing the complete list also catches an extra line, and for the row with an empty
        // list it demands silence.
        QCOMPARE(log.lines(), lines);
    }
};

QTEST_GUILESS_MAIN(TestLastPlayApi)
#include "tst_last_play_api.moc"
