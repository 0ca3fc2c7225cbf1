/*
 * Checks what the last-play helpers make of a stored JSON record: the video position to seek to,
 * the Thai text for how long ago it was watched, and the small objects that describe a course or
 * chapter for display. Position records are written as JSON text in the data rows and parsed again
 * in the test, while the other tests build the record directly. The current time is passed in as
 * kNow and finish times are counted back from it, so the expected ages do not depend on when the
 * tests run.
 */
#include "resume/LastPlayDisplay.h"
#include "support/LogCapture.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QDateTime kNow(QDate(2026, 1, 15), QTime(10, 0));

// A negative count gives a time after kNow: ago(-3600) is 11:00 on the same day. ago(49 * 3600) is
// 2026-01-13 09:00:00. The text carries no time zone.
QString ago(qint64 seconds) { return kNow.addSecs(-seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QByteArray j(const Json &value) { return json::dumpUtf8(value); }
// device_info as the server sends it: JSON text.
std::string info(const Json &value) { return value.dump(); }

// The display tests below rely on these ids: course C1, lesson L2 and chapter CH3 are the ones
// that match.
Json recordFinishedAt(const QString &finish)
{
    return {{"course_id", "C1"}, {"lesson_id", "L2"}, {"chapter_id", "CH3"}, {"finish_datetime", json::str(finish)}};
}

} // namespace

class TestLastPlayDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void videoPosition_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<double>("position");
        QTest::newRow("number") << j({{"vdo_second", 30}}) << 30.0;
        QTest::newRow("text holding a number") << j({{"vdo_second", "125"}}) << 125.0;
        // Both places hold a usable number, so the row fixes the order: the record's own 30 wins
        // over the 95.5 in device_info.
        QTest::newRow("own key before device info")
            << j({{"vdo_second", 30}, {"device_info", info({{"vdo_current_time", 95.5}})}}) << 30.0;
        QTest::newRow("device info alone") << j({{"device_info", info({{"vdo_current_time", 95.5}})}}) << 95.5;
        QTest::newRow("device info's later key") << j({{"device_info", info({{"position", "8"}})}}) << 8.0;
        // The helper's order of keys decides, not the order written here: currentTime gives 12.5
        // although time stands first with 7.
        QTest::newRow("Data key order") << j({{"Data", {{"time", 7}, {"currentTime", "12.5"}}}}) << 12.5;
        // A boolean is passed over and the search goes on to position, which gives 4.
        QTest::newRow("Data passes over other kinds") << j({{"Data", {{"vdo_second", true}, {"position", 4}}}}) << 4.0;
        // A Data object that holds no position does not end the lookup; the record's own position,
        // 9, is used. A null Data, in the next row, is passed over in the same way.
        QTest::newRow("Data without position") << j({{"Data", {{"x", 1}}}, {"position", 9}}) << 9.0;
        QTest::newRow("Data null") << j({{"Data", nullptr}, {"vdo_second", 3}}) << 3.0;
    }
    void videoPosition()
    {
        QFETCH(QByteArray, record);
        QFETCH(double, position);
        const Json value = *json::parse(record);
        // A missing position turns into -1, which no row expects, so it fails as a plain mismatch
        // instead of reading an empty optional.
        QCOMPARE(LastPlayDataUtils::getVideoPosition(&value).value_or(-1), position);
    }

    void noVideoPosition_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("no record") << j(nullptr);
        QTest::newRow("no position anywhere") << j({{"course_id", "C1"}});
        // Text that is not a number stops the search, so the good 95.5 in device_info is not used.
        // This differs from the boolean inside Data above, which is passed over.
        QTest::newRow("bad text ends the lookup")
            << j({{"vdo_second", "abc"}, {"device_info", info({{"vdo_current_time", 95.5}})}});
        // A list is not treated like a null Data or one without a position: the lookup ends here
        // and the 30 beside it is not used.
        QTest::newRow("Data as a list") << j({{"Data", Json::array({1})}, {"vdo_second", 30}});
        // device_info counts only as JSON text. The same content given directly as an object
        // yields no position.
        QTest::newRow("device info as an object") << j({{"device_info", {{"vdo_current_time", 1}}}});
        QTest::newRow("device info not json") << j({{"device_info", "oops"}});
        QTest::newRow("device info empty") << j({{"device_info", ""}});
        // A place that no video has never becomes a seek target.
        QTest::newRow("position 1e308") << j({{"vdo_second", 1e308}});
        QTest::newRow("position INT64 max") << j({{"video_position", std::numeric_limits<qint64>::max()}});
        QTest::newRow("negative position") << j({{"vdo_second", -5}});
        // A day has 86400 seconds, so this is one past it. Written as text, it shows that the
        // limit also holds after text is turned into a number.
        QTest::newRow("position beyond a day in text") << j({{"vdo_second", "86401"}});
        // The limit holds for a position found inside device_info as well, not only for the
        // record's own keys.
        QTest::newRow("device info position 1e300") << j({{"device_info", info({{"vdo_current_time", 1e300}})}});
    }
    void noVideoPosition()
    {
        QFETCH(QByteArray, record);
        const Json value = *json::parse(record);
        const std::optional<double> got = LastPlayDataUtils::getVideoPosition(&value);
        // On failure the message shows the position that was found; the 0 only fills in when there
        // is none, and then the check passes.
        QVERIFY2(!got, qPrintable(QString::number(got.value_or(0))));
    }

    void lastViewTime_data()
    {
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("text");
        // Ages under a minute read "watched just now". From there the text counts whole minutes,
        // then hours, then days.
        QTest::newRow("59 s") << ago(59) << "เพิ่งดูเมื่อสักครู่";
        QTest::newRow("61 s") << ago(61) << "ดูล่าสุด 1 นาทีที่แล้ว";
        // Ages are cut down, not rounded: 3599 seconds is 59 minutes and not yet an hour. Likewise
        // 23 h 59 min stays at 23 hours, and 49 h gives 2 days.
        QTest::newRow("59 min") << ago(59 * 60 + 59) << "ดูล่าสุด 59 นาทีที่แล้ว";
        QTest::newRow("1 h") << ago(3600) << "ดูล่าสุด 1 ชั่วโมงที่แล้ว";
        QTest::newRow("23 h 59 min") << ago(23 * 3600 + 59 * 60) << "ดูล่าสุด 23 ชั่วโมงที่แล้ว";
        QTest::newRow("49 h") << ago(49 * 3600) << "ดูล่าสุด 2 วันที่แล้ว";
        // A finish time ahead of kNow gives a negative age, which reads as "just now" and not as a
        // negative count.
        QTest::newRow("in the future") << ago(-3600) << "เพิ่งดูเมื่อสักครู่";
        QTest::newRow("empty text") << ""
                                    << "ดูแล้ว";
    }
    void lastViewTime()
    {
        QFETCH(QString, finish);
        QFETCH(QString, text);
        const Json record = recordFinishedAt(finish);
        QCOMPARE(LastPlayUIHelpers::getLastViewTimeText(&record, kNow), text);
    }

    // The four cases end differently: no record gives an empty text, a record without the time
    // gives the plain "watched", unreadable text gives the same plus a log line, and a value that
    // is not text throws.
    void lastViewTimeWithoutAUsableTime()
    {
        QCOMPARE(LastPlayUIHelpers::getLastViewTimeText(nullptr, kNow), QString());
        const Json noTime = {{"course_id", "C1"}};
        QCOMPARE(LastPlayUIHelpers::getLastViewTimeText(&noTime, kNow), QStringLiteral("ดูแล้ว"));

        // Created before the call it watches, so that the error line is there to be found.
        LogCapture log;
        const Json unreadable = recordFinishedAt("yesterday");
        QCOMPARE(LastPlayUIHelpers::getLastViewTimeText(&unreadable, kNow), QStringLiteral("ดูแล้ว"));
        QVERIFY(log.hasPrefix("[LastPlay] ❌ Error parsing finish_datetime: "));

        Json number = recordFinishedAt("");
        // Replaces the text with a number. The wrong type is not softened to the plain text, so
        // callers must be ready for std::invalid_argument.
        number["finish_datetime"] = 1736900000;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LastPlayUIHelpers::getLastViewTimeText(&number, kNow));
    }

    void courseDisplayInfo()
    {
        const Json record = recordFinishedAt(ago(3 * 60));
        const Json mine = LastPlayUIHelpers::getCourseDisplayInfo(&record, "C1", kNow);
        QVERIFY(mine["hasProgress"].get<bool>() && mine["showResumeButton"].get<bool>());
        QCOMPARE(json::text(mine["lastViewTime"]), QStringLiteral("ดูล่าสุด 3 นาทีที่แล้ว"));
        QVERIFY(mine["resumeChapterId"] == "CH3" && mine["resumeLessonId"] == "L2");

        // Without a match the keys are still present, with null ids and an empty text. The whole
        // objects are compared, so a missing or extra key fails too.
        const Json expected = {{"hasProgress", false},
                               {"showResumeButton", false},
                               {"lastViewTime", ""},
                               {"resumeChapterId", nullptr},
                               {"resumeLessonId", nullptr}};
        // A record for another course and no record at all must give the same object.
        QVERIFY(LastPlayUIHelpers::getCourseDisplayInfo(&record, "C2", kNow) == expected);
        QVERIFY(LastPlayUIHelpers::getCourseDisplayInfo(nullptr, "C1", kNow) == expected);
    }

    void chapterDisplayInfo()
    {
        const Json record = recordFinishedAt(ago(2 * 86400));
        const Json same = LastPlayUIHelpers::getChapterDisplayInfo(&record, "CH3", kNow);
        // Unlike the course object, this one carries no ids to resume at, and the comparison would
        // fail if it did.
        const Json watched = {
            {"canResume", true}, {"isWatched", true}, {"showResumeButton", true}, {"lastViewTime", "ดูล่าสุด 2 วันที่แล้ว"}};
        QVERIFY(same == watched);

        const Json notWatched = {
            {"canResume", false}, {"isWatched", false}, {"showResumeButton", false}, {"lastViewTime", ""}};
        QVERIFY(LastPlayUIHelpers::getChapterDisplayInfo(&record, "CH4", kNow) == notWatched);

        // Ids compare as values: a number never equals its text.
        Json numbered = record;
        // The stored id becomes the number 3, so the text "3" must not match while the number 3
        // does.
        numbered["chapter_id"] = 3;
        QVERIFY(!LastPlayUIHelpers::isResumeChapter(&numbered, "3"));
        QVERIFY(LastPlayUIHelpers::isResumeChapter(&numbered, 3));
        QVERIFY(!LastPlayUIHelpers::hasCourseLastPlay(nullptr, "C1"));
    }
};

QTEST_GUILESS_MAIN(TestLastPlayDisplay)
#include "tst_last_play_display.moc"
