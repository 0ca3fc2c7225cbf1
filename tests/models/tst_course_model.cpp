/*
 * Builds courses from hand-written JSON and checks the fields that come out, the errors for values
 * of the wrong kind, and the JSON map written back by toMap. Most cases are tables: QTest calls a
 * slot ending in _data to fill rows, then runs the slot of the same name without that suffix once
 * per row, so the column names and types must agree between the two. Rows about raw server keys go
 * through fromRaw, which wraps them in a small fixed entry; rows about the entry itself are handed
 * to fromUserData whole. toMap takes a clock because a course without an id gets one made from the
 * current time, so the tests pass a VirtualClock.
 */
#include "core/Clock.h"
#include "models/CourseModel.h"
#include "models/UserData.h"
#include "support/JsonText.h"

#include <QTest>
#include <stdexcept>

using namespace varnelo;
using varnelo::test::parsed;

// JSON values compared as their compact text: key order counts, and a failure shows both.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::dump(actual), json::dump(expected))

// Slots are defined after the class: moc does not read raw string literals, and the
// cases below are full of them.
class TestCourseModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromLoginReply();
    void entryWithoutData();
    void entryFallbacks_data();
    void entryFallbacks();
    void progress_data();
    void progress();
    void numbers_data();
    void numbers();
    void flags_data();
    void flags();
    void dates_data();
    void dates();
    void typeFailures_data();
    void typeFailures();
    void toMapFallbacks();
};

namespace {

// A login reply with one course of two lessons.
Json loginReply()
{
    // The numbers are chosen to tell the fields apart. 900 of 3600 left gives 75.0 percent, and
    // the video length of 5400 differs from the play length, so a wrong fallback would show. L302
    // has no chapters but still counts as a lesson.
    return parsed(R"({"Data": {
          "relation_to_course": ["C2001"],
          "list_course_lesson_chapter": {"C2001": {
            "course_id": "C2001", "course_name": "คณิตศาสตร์ ม.4", "course_color_code": "#e53935", "course_index": 1,
            "course_play_length": 3600, "course_play_left": 900, "course_vdo_length": 5400,
            "expiration_datetime": "2026-06-30 23:59:59", "creation_datetime": "2025-07-01 09:00:00",
            "expiration_day_left": 166, "expiration_already": 0, "timesup_already": 0,
            "list_lesson_chapter": {
              "L301": {"lesson_name": "เซต", "list_chapter": {
                "CH1": {"chapter_name": "บทนำ", "chapter_video_path": "https://v.example.net/hls/CH1/index.m3u8",
                        "chapter_video_length": 754}}},
              "L302": {"lesson_name": "ตรรกศาสตร์", "list_chapter": {}}}}}}})");
}

// An entry of UserData::courses() whose raw data holds the given keys.
Json entryWithRaw(const QString &rawKeys)
{
    // rawKeys is pasted between the braces of raw_data, so it must be a run of "key": value pairs
    // without outer braces. Empty text gives an empty object, and a row split over two literals
    // has to bring its own comma.
    return parsed(R"({"id": "C1", "name": "x", "color": "#000000", "lessons": {}, "raw_data": {)" + rawKeys + "}}");
}

CourseModel fromRaw(const QString &rawKeys) { return CourseModel::fromUserData(entryWithRaw(rawKeys)); }

} // namespace

void TestCourseModel::fromLoginReply()
{
    const Json reply = loginReply();
    const std::vector<CourseEntry> entries = UserData::fromApiResponse(reply).courses();
    // raw refers into reply, so reply must stay alive and unchanged while the checks below compare
    // against it.
    const Json &raw = reply["Data"]["list_course_lesson_chapter"]["C2001"];

    const CourseModel course = CourseModel::fromUserData(entries[0]);
    QCOMPARE(course.id, QStringLiteral("C2001"));
    QCOMPARE(course.name, QStringLiteral("คณิตศาสตร์ ม.4"));
    // The reply has no description. It is made from the number of keys in list_lesson_chapter,
    // here L301 and L302, so 2.
    QCOMPARE(course.description, QStringLiteral("คอร์สเรียนออนไลน์ - 2 บทเรียน"));
    QCOMPARE(course.color, QStringLiteral("#e53935"));
    QCOMPARE_JSON(course.lessons, raw["list_lesson_chapter"]);
    QCOMPARE_JSON(course.rawData, raw);
    QCOMPARE(course.playLength, 3600);
    QCOMPARE(course.playLeft, 900);
    QCOMPARE(course.courseVdoLength, 5400);
    // (3600 - 900) / 3600 is 0.75, given as text with one decimal.
    QCOMPARE(course.progressPercentage, QStringLiteral("75.0"));
    QCOMPARE(course.expirationDatetime, std::optional<QString>("2026-06-30 23:59:59"));
    QCOMPARE(course.creationDatetime, std::optional<QString>("2025-07-01 09:00:00"));
    QCOMPARE(course.expirationDayLeft, 166);
    // The reply sends the flags as the number 0; the model holds them as bool.
    QVERIFY(!course.expirationAlready);
    QVERIFY(!course.timesupAlready);

    VirtualClock clock;
    // The whole map is compared as text, so this fixes the order of the keys as well as their
    // values. A key added to toMap or moved within it has to be changed here too. The course has
    // its own id, so the clock's time does not show in the result.
    QCOMPARE(json::dump(course.toMap(clock)),
             QStringLiteral(R"({"id":"C2001","name":"คณิตศาสตร์ ม.4","description":"คอร์สเรียนออนไลน์ - 2 บทเรียน",)"
                            R"("color":"#e53935","lessons":)")
                 + json::dump(raw["list_lesson_chapter"]) + R"(,"raw_data":)" + json::dump(raw)
                 + R"(,"play_length":3600,"play_left":900,"expiration_datetime":"2026-06-30 23:59:59",)"
                   R"("creation_datetime":"2025-07-01 09:00:00","expiration_day_left":166,)"
                   R"("expiration_already":false,"timesup_already":false,"progress_percentage":"75.0",)"
                   R"("course_vdo_length":5400})");

    // The entry's map form, copied or taken over, gives the same course.
    const Json entry = entries[0].toMap();
    // entry is named and const, so it is still whole for the next line, which passes a temporary
    // copy that may be taken over.
    QCOMPARE_JSON(CourseModel::fromUserData(entry).toMap(clock), course.toMap(clock));
    QCOMPARE_JSON(CourseModel::fromUserData(Json(entry)).toMap(clock), course.toMap(clock));
}

void TestCourseModel::entryWithoutData()
{
    // The entry UserData::courses() gives for an id the reply has no data for.
    const CourseModel course =
        CourseModel::fromUserData(parsed(R"({"id":"C9","name":"C9","color":"#e47502","lessons":{}})"));
    // The name is already the id in this entry, because a course without data has no name of its
    // own.
    QCOMPARE(course.name, QStringLiteral("C9"));
    QCOMPARE(course.description, QStringLiteral("คอร์สเรียนออนไลน์ - 0 บทเรียน"));
    // A missing raw_data key reads as an empty object, not as null, so lookups in it simply find
    // nothing.
    QCOMPARE_JSON(course.rawData, Json::object());
    // Without a play length there is nothing to divide by, and the result is 0.0 instead of an
    // error.
    QCOMPARE(course.progressPercentage, QStringLiteral("0.0"));
    QCOMPARE(course.playLength, 0);
    QCOMPARE(course.expirationDatetime, std::nullopt);
    QVERIFY(!course.expirationAlready);
}

void TestCourseModel::entryFallbacks_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::addColumn<int>("lessonCount");
    // Shows the defaults: the name falls back to the id, the color to #e47502, and the lessons to
    // none.
    QTest::newRow("id only") << R"({"id": "C1"})"
                             << "C1"
                             << "C1"
                             << "#e47502" << 0;
    QTest::newRow("nulls") << R"({"id": "C1", "name": null, "color": null, "lessons": null})"
                           << "C1"
                           << "C1"
                           << "#e47502" << 0;
    // Even the id may be missing. It stays empty in the model; the id made from the clock belongs
    // to toMap, as toMapFallbacks shows.
    QTest::newRow("nothing") << "{}"
                             << ""
                             << ""
                             << "#e47502" << 0;
    // The fallback is for null or a missing key. Empty text is a value and is kept.
    QTest::newRow("empty name stays") << R"({"id": "C1", "name": ""})"
                                      << "C1"
                                      << ""
                                      << "#e47502" << 0;
    // Raw data of the wrong kind is dropped in favour of an empty object, whereas lessons of the
    // wrong kind throw, as typeFailures_data shows.
    QTest::newRow("raw data not an object") << R"({"id": "C1", "raw_data": [1, 2]})"
                                            << "C1"
                                            << "C1"
                                            << "#e47502" << 0;
    QTest::newRow("three lessons") << R"({"id": "C1", "lessons": {"L3": {}, "L1": {}, "L2": {}}})"
                                   << "C1"
                                   << "C1"
                                   << "#e47502" << 3;
}

void TestCourseModel::entryFallbacks()
{
    QFETCH(QString, entry);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QFETCH(int, lessonCount);
    const CourseModel course = CourseModel::fromUserData(parsed(entry));
    QCOMPARE(course.id, id);
    QCOMPARE(course.name, name);
    QCOMPARE(course.color, color);
    // size() gives size_t, so the int from the table is cast to compare equal types.
    QCOMPARE(course.lessons->size(), size_t(lessonCount));
    QCOMPARE(course.description, QStringLiteral("คอร์สเรียนออนไลน์ - %1 บทเรียน").arg(lessonCount));
    // This holds for every row because no row brings usable raw data: it is either absent or the
    // list [1, 2].
    QCOMPARE_JSON(course.rawData, Json::object());
}

void TestCourseModel::progress_data()
{
    // The expected text follows (length - left) / length * 100, kept within 0 to 100 and rounded
    // to one decimal.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quarter left") << R"("course_play_length": 3600, "course_play_left": 900)"
                                  << "75.0";
    QTest::newRow("example") << R"("course_play_length": 800, "course_play_left": 500)"
                             << "37.5";
    QTest::newRow("one decimal") << R"("course_play_length": 3, "course_play_left": 1)"
                                 << "66.7";
    // 256 of 4096 is exactly 6.25 percent, and binary floating point holds that value exactly, so
    // this is a true tie. Rounding half to even would give 6.2.
    QTest::newRow("exact half rounds up") << R"("course_play_length": 4096, "course_play_left": 3840)"
                                          << "6.3";
    QTest::newRow("untouched") << R"("course_play_length": 3600, "course_play_left": 3600)"
                               << "0.0";
    QTest::newRow("spent") << R"("course_play_length": 3600, "course_play_left": 0)"
                           << "100.0";
    // (3600 - 4000) / 3600 is about -11 percent, which is raised to 0.0.
    QTest::newRow("left above length") << R"("course_play_length": 3600, "course_play_left": 4000)"
                                       << "0.0";
    // (3600 + 50) / 3600 is about 101.4 percent, which is cut to 100.0.
    QTest::newRow("negative left") << R"("course_play_length": 3600, "course_play_left": -50)"
                                   << "100.0";
    QTest::newRow("zero length") << R"("course_play_length": 0, "course_play_left": 900)"
                                 << "0.0";
    // A length that is not above zero settles the result before the time left matters. With a
    // positive length the text "x" would throw, as typeFailures_data shows.
    QTest::newRow("negative length") << R"("course_play_length": -10, "course_play_left": "x")"
                                     << "0.0";
    QTest::newRow("length as text") << R"("course_play_length": "3600", "course_play_left": 900)"
                                    << "0.0";
    QTest::newRow("no length") << R"("course_play_left": 900)"
                               << "0.0";
    QTest::newRow("real values") << R"("course_play_length": 1000.5, "course_play_left": 500.25)"
                                 << "50.0";
    QTest::newRow("fallback keys") << R"("total_duration": 3600, "time_left": 900)"
                                   << "75.0";
    // The rank of the key names decides, not their place in the JSON. The lower-ranked duration
    // and remaining_duration come first here, yet 3600 and 900 are used.
    QTest::newRow("first key wins") << R"("duration": 100, "course_play_length": 3600, "remaining_duration": 1800,)"
                                       R"( "course_play_left": 900)"
                                    << "75.0";
    // Null counts as absent, so the search goes on to total_duration. A value of the wrong kind
    // ends the search instead, as numbers_data shows.
    QTest::newRow("null skipped") << R"("course_play_length": null, "total_duration": 3600, "course_play_left": 900)"
                                  << "75.0";
}

void TestCourseModel::progress()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(fromRaw(raw).progressPercentage, expected);
}

void TestCourseModel::numbers_data()
{
    QTest::addColumn<QString>("raw");
    // The values below need their LL suffix: QTest checks the type of each streamed value against
    // its column, and a plain 0 is an int, not a qint64.
    QTest::addColumn<qint64>("playLength");
    QTest::addColumn<qint64>("playLeft");
    QTest::addColumn<qint64>("vdoLength");
    QTest::addColumn<qint64>("dayLeft");
    QTest::newRow("none") << "" << 0LL << 0LL << 0LL << 0LL;
    // Fractions are cut off toward zero, not rounded: 3600.9 becomes 3600 and -1.7 becomes -1.
    QTest::newRow("truncated")
        << R"("course_play_length": 3600.9, "course_play_left": -1.7, "course_vdo_length": 99.5,)"
           R"( "expiration_day_left": 4.99)"
        << 3600LL << -1LL << 99LL << 4LL;
    QTest::newRow("text is no number")
        << R"("course_play_length": "3600", "course_vdo_length": "99", "expiration_day_left": "12")" << 0LL << 0LL
        << 0LL << 0LL;
    // With no video length key, the video length takes the play length, 3600.
    QTest::newRow("vdo length falls back to play length")
        << R"("course_play_length": 3600, "course_play_left": 1)" << 3600LL << 1LL << 3600LL << 0LL;
    QTest::newRow("second vdo key") << R"("course_vdo_lengthtime": 5400, "duration": 60, "time_left": 6)" << 60LL << 6LL
                                    << 5400LL << 0LL;
    QTest::newRow("other names") << R"("total_duration": 200, "remaining_duration": 50, "days_left": 7)" << 200LL
                                 << 50LL << 200LL << 7LL;
    // The text "x" and the flag true are present, so they end the search although they are not
    // usable numbers. The 200 and the 7 are not used, and true does not count as 1.
    QTest::newRow("first present key wins even when unusable")
        << R"("course_play_length": "x", "total_duration": 200, "expiration_day_left": true, "days_left": 7)" << 0LL
        << 0LL << 0LL << 0LL;
    QTest::newRow("last names") << R"("remaining_days": 3)" << 0LL << 0LL << 0LL << 3LL;
}

void TestCourseModel::numbers()
{
    QFETCH(QString, raw);
    QFETCH(qint64, playLength);
    QFETCH(qint64, playLeft);
    QFETCH(qint64, vdoLength);
    QFETCH(qint64, dayLeft);
    const CourseModel course = fromRaw(raw);
    QCOMPARE(course.playLength, playLength);
    QCOMPARE(course.playLeft, playLeft);
    QCOMPARE(course.courseVdoLength, vdoLength);
    QCOMPARE(course.expirationDayLeft, dayLeft);
}

void TestCourseModel::flags_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("timesUp");
    QTest::newRow("absent") << "" << false << false;
    QTest::newRow("one") << R"("expiration_already": 1, "timesup_already": 1)" << true << true;
    QTest::newRow("true") << R"("expiration_already": true, "timesup_already": true)" << true << true;
    QTest::newRow("zero and false") << R"("expiration_already": 0, "timesup_already": false)" << false << false;
    // Text is not read as a flag, whether it says "1" or "true".
    QTest::newRow("text one") << R"("expiration_already": "1", "timesup_already": "true")" << false << false;
    // This is not a test for non-zero: the flag is set by true or by exactly 1, so 2 and -1 leave
    // it unset.
    QTest::newRow("two") << R"("expiration_already": 2, "timesup_already": -1)" << false << false;
    QTest::newRow("other names") << R"("is_expired": true, "time_up": 1)" << true << true;
    QTest::newRow("last names") << R"("expired": 1, "is_timesup": true)" << true << true;
    // The first key holds 0, which is an answer, so is_expired is not consulted. The text "1" ends
    // the search for the other flag in the same way.
    QTest::newRow("first present key wins") << R"("expiration_already": 0, "is_expired": 1, "timesup_already": "1",)"
                                               R"( "time_up": true)"
                                            << false << false;
}

void TestCourseModel::flags()
{
    QFETCH(QString, raw);
    QFETCH(bool, expired);
    QFETCH(bool, timesUp);
    const CourseModel course = fromRaw(raw);
    QCOMPARE(course.expirationAlready, expired);
    QCOMPARE(course.timesupAlready, timesUp);
}

void TestCourseModel::dates_data()
{
    QTest::addColumn<QString>("raw");
    // A dash marks a missing date because empty text is a value of its own, as the last row shows.
    QTest::addColumn<QString>("expiration"); // "-" for nothing
    QTest::addColumn<QString>("creation");
    QTest::newRow("absent") << ""
                            << "-"
                            << "-";
    QTest::newRow("main keys") << R"("expiration_datetime": "2026-06-30 23:59:59", "creation_datetime": "2025-07-01")"
                               << "2026-06-30 23:59:59"
                               << "2025-07-01";
    // Dates are kept as the text that was sent; neither the short form nor the one with T and Z is
    // rewritten.
    QTest::newRow("second keys") << R"("expire_date": "2026-01-01", "created_at": "2025-01-01T08:00:00Z")"
                                 << "2026-01-01"
                                 << "2025-01-01T08:00:00Z";
    QTest::newRow("last keys") << R"("end_date": "2026-02-02", "created": "2025-02-02")"
                               << "2026-02-02"
                               << "2025-02-02";
    QTest::newRow("null") << R"("expiration_datetime": null, "creation_datetime": null)"
                          << "-"
                          << "-";
    QTest::newRow("first key wins") << R"("end_date": "b", "expiration_datetime": "a")"
                                    << "a"
                                    << "-";
    QTest::newRow("empty text kept") << R"("expiration_datetime": "")"
                                     << ""
                                     << "-";
}

void TestCourseModel::dates()
{
    QFETCH(QString, raw);
    QFETCH(QString, expiration);
    QFETCH(QString, creation);
    const auto orNothing = [](const QString &s) { return s == "-" ? std::nullopt : std::optional<QString>(s); };
    const CourseModel course = fromRaw(raw);
    QCOMPARE(course.expirationDatetime, orNothing(expiration));
    QCOMPARE(course.creationDatetime, orNothing(creation));

    VirtualClock clock;
    const Json map = course.toMap(clock);
    // A missing date is written to the map as null, while an empty one is written as empty text.
    QCOMPARE_JSON(map["expiration_datetime"], expiration == "-" ? Json() : Json(expiration.toStdString()));
    QCOMPARE_JSON(map["creation_datetime"], creation == "-" ? Json() : Json(creation.toStdString()));
}

void TestCourseModel::typeFailures_data()
{
    // These rows hold values that are neither skipped nor converted: reading them has to throw.
    // Null would be accepted in the id, name, color or lessons fields' place only where the
    // fallback tables say so.
    QTest::addColumn<QString>("entry");
    QTest::newRow("id is a number") << R"({"id": 2001})";
    QTest::newRow("name is a number") << R"({"id": "C1", "name": 42})";
    QTest::newRow("color is a list") << R"({"id": "C1", "color": [228, 117, 2]})";
    QTest::newRow("lessons is a list") << R"({"id": "C1", "lessons": [{"lesson_name": "a"}]})";
    QTest::newRow("lessons is text") << R"({"id": "C1", "lessons": "L1"})";
    QTest::newRow("expiry is a number") << R"({"id": "C1", "raw_data": {"expiration_datetime": 1767139199}})";
    QTest::newRow("creation is an object") << R"({"id": "C1", "raw_data": {"created": {"date": "2025-01-01"}}})";
    // With a positive play length the time left must be a number, since the percentage depends on
    // it. Text, a missing key and a flag all fail.
    QTest::newRow("play left is text")
        << R"({"id": "C1", "raw_data": {"course_play_length": 3600, "course_play_left": "900"}})";
    QTest::newRow("play left is missing") << R"({"id": "C1", "raw_data": {"course_play_length": 3600}})";
    // The length 0.5 is above zero, so the time left is needed, even though playLength as a whole
    // number would be 0.
    QTest::newRow("play left is a flag") << R"({"id": "C1", "raw_data": {"duration": 0.5, "time_left": true}})";
}

void TestCourseModel::typeFailures()
{
    QFETCH(QString, entry);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CourseModel::fromUserData(parsed(entry)));
}

void TestCourseModel::toMapFallbacks()
{
    // This moment is 1768471200 seconds after the Unix epoch. The made-up id ends in the same time
    // in milliseconds, 1768471200000.
    VirtualClock clock(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
    CourseModel course;
    const Json map = course.toMap(clock);
    QCOMPARE_JSON(map["id"], Json("unknown_1768471200000"));
    QCOMPARE_JSON(map["name"], Json("คอร์สไม่มีชื่อ"));
    QCOMPARE_JSON(map["expiration_datetime"], Json());

    clock.advance(250);
    // The id is made anew on each toMap call and not stored in the course, so 250 ms later the
    // same course gives a different one.
    QCOMPARE_JSON(course.toMap(clock)["id"], Json("unknown_1768471200250"));

    // The two fallbacks are independent: once the id is set it is used as it is, while the name
    // still gets its placeholder.
    course.id = "C1";
    QCOMPARE_JSON(course.toMap(clock)["id"], Json("C1"));
    QCOMPARE_JSON(course.toMap(clock)["name"], Json("คอร์สไม่มีชื่อ"));
}

// The tests run under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCourseModel)
#include "tst_course_model.moc"
