/*
 * Turns server replies into a user record and checks its fields, its course entries and its map
 * form. When Data is an object it is read as a login reply; when it is a list, as in a sync reply,
 * the records are reshaped into the same course data, so courses() works on both. The record, its
 * copies, the entries and the course models share one reply in memory, which is checked by
 * comparing addresses. Wrongly typed course data throws while the reply is read, but a single bad
 * course entry throws later, when courses() is called. Where log lines matter, the LogCapture is
 * created before the call that should write them.
 */
#include "models/CourseModel.h"
#include "models/UserData.h"
#include "support/LogCapture.h"

#include <QTest>
#include <stdexcept>

// JSON values compared as their compact text: key order counts, and a failure shows both.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::dump(actual), json::dump(expected))

using namespace varnelo;
using namespace varnelo::test;

// Slots are defined after the class: moc does not read raw string literals, and the
// cases below are full of them.
class TestUserData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsLoginReply();
    void holdsTheReplyOnce();
    void identityValuesBecomeText_data();
    void identityValuesBecomeText();
    void defaults_data();
    void defaults();
    void courseIds_data();
    void courseIds();
    void warnsWhenLessonDataIsMissing_data();
    void warnsWhenLessonDataIsMissing();
    void readsSyncReplyList();
    void oddDataGivesNoCourses_data();
    void oddDataGivesNoCourses();
    void typeFailures_data();
    void typeFailures();
    void courseEntries();
    void coursesRejectsNonObjectEntry_data();
    void coursesRejectsNonObjectEntry();
    void fullName_data();
    void fullName();
};

namespace {

Json parsed(const char *text)
{
    // QByteArray copies the bytes, so a temporary from qPrintable may be passed in. Text that does
    // not parse is a mistake in the test itself, so it ends the program instead of failing one
    // row.
    auto value = json::parse(QByteArray(text));
    if (!value)
        qFatal("bad fixture: %s", text);
    return *value;
}

// A login reply as the server sends it: two courses, one lesson with two chapters.
Json loginReply()
{
    // The two places disagree on purpose. The course data has C2002 first but relation_to_course
    // has C2001 first, and app_version is 1.6.9 outside Data and 1.7.2 inside. The intervals 120
    // and 10 differ from the defaults 180 and 15, so a default that crept in would show.
    return parsed(R"({
      "AppMessage": "Login Success", "ToastType": "success", "AppProcess": "",
      "sync_seconds_for_standby": 120, "sync_seconds_for_video": 10,
      "speed_rate_steps": {"0.75": "ช้า", "1.0": "ปกติ", "1.5": "เร็ว"},
      "app_version": "1.6.9",
      "Data": {
        "student_id": "std-100245", "login_token": "|a8f3c1d9e2|",
        "student_account_username": "somchai.j", "student_firstname": "สมชาย",
        "student_lastname": "ใจดี", "student_first_email_address": "somchai@example.com",
        "student_first_mobile_no": "0812345678", "app_version": "1.7.2",
        "relation_to_course": ["C2001", "C2002"],
        "list_course_lesson_chapter": {
          "C2002": {"course_id": "C2002", "course_name": "ฟิสิกส์ ม.5", "course_color_code": "#1e88e5",
                    "course_play_length": 7200, "course_play_left": 7200, "list_lesson_chapter": {}},
          "C2001": {"course_id": "C2001", "course_name": "คณิตศาสตร์ ม.4", "course_color_code": "#e53935",
                    "course_index": 1, "course_play_length": 3600, "course_play_left": 900,
                    "expiration_datetime": "2026-06-30 23:59:59", "expiration_day_left": 166,
                    "expiration_already": 0, "timesup_already": 0,
                    "list_lesson_chapter": {
                      "L301": {"lesson_name": "เซต", "lesson_print_file_code": "P301",
                               "list_chapter": {
                                 "CH1": {"chapter_name": "บทนำ", "chapter_video_path": "https://v.example.net/hls/CH1/index.m3u8",
                                         "chapter_cover_path": "https://v.example.net/cover/CH1.jpg", "chapter_video_length": 754},
                                 "CH2": {"chapter_name": "สับเซต", "chapter_video_path": "https://v.example.net/hls/CH2/index.m3u8",
                                         "chapter_video_length": 1210}}}}}
        }
      }
    })");
}

QStringList keysOf(const Json &object)
{
    // The keys are collected in the order the object holds them, so comparing the list checks
    // their order as well.
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

} // namespace

void TestUserData::readsLoginReply()
{
    const Json reply = loginReply();
    const UserData user = UserData::fromApiResponse(reply);

    QCOMPARE(user.studentId, QStringLiteral("std-100245"));
    QCOMPARE(user.loginToken, QStringLiteral("|a8f3c1d9e2|"));
    QCOMPARE(user.username, QStringLiteral("somchai.j"));
    QCOMPARE(user.firstName, QStringLiteral("สมชาย"));
    QCOMPARE(user.lastName, QStringLiteral("ใจดี"));
    QCOMPARE(user.email, QStringLiteral("somchai@example.com"));
    QCOMPARE(user.mobileNo, QStringLiteral("0812345678"));
    // The version inside Data wins over the 1.6.9 at the top level.
    QCOMPARE(user.appVersion, QStringLiteral("1.7.2"));
    // The order is that of relation_to_course, not of the course data.
    QCOMPARE(user.courseCodes, QStringList({"C2001", "C2002"}));
    QCOMPARE_JSON(user.courseData, reply["Data"]["list_course_lesson_chapter"]);
    // The sync settings come from the top level of the reply, outside Data, and are gathered into
    // one object.
    QCOMPARE_JSON(user.syncSettings, Json({{"sync_seconds_for_standby", 120},
                                           {"sync_seconds_for_video", 10},
                                           {"speed_rate_steps", reply["speed_rate_steps"]}}));
    QCOMPARE_JSON(user.rawResponse, reply);
    QCOMPARE(user.fullName(), QStringLiteral("สมชาย ใจดี"));

    const Json map = user.toMap();
    // The list is exact: the raw reply is not part of the map, and full_name, which is derived and
    // not sent by the server, comes last.
    QCOMPARE(keysOf(map),
             QStringList({"student_id", "login_token", "username", "first_name", "last_name", "email", "mobile_no",
                          "app_version", "course_codes", "course_data", "sync_settings", "full_name"}));
    QCOMPARE_JSON(map["course_codes"], Json({"C2001", "C2002"}));
    QCOMPARE_JSON(map["course_data"], user.courseData);
    QCOMPARE_JSON(map["sync_settings"], user.syncSettings);
    QCOMPARE_JSON(map["full_name"], Json("สมชาย ใจดี"));
    // The number stays text, which keeps its leading zero.
    QCOMPARE_JSON(map["mobile_no"], Json("0812345678"));

    // Taking the reply over gives the same record.
    const UserData moved = UserData::fromApiResponse(Json(reply));
    // A temporary copy was handed over, so reply is still whole and can serve as the expected
    // value on the next line.
    QCOMPARE_JSON(moved.toMap(), map);
    QCOMPARE_JSON(moved.rawResponse, reply);
}

// A big account's reply is megabytes: the course data, the course entries, the course models
// and copies of the record all point into the one reply the record holds.
void TestUserData::holdsTheReplyOnce()
{
    // The reply is passed as a temporary, so nothing in this test but the record keeps the JSON
    // alive.
    const UserData user = UserData::fromApiResponse(loginReply());
    const Json &courses = user.rawResponse->at("Data").at("list_course_lesson_chapter");
    // Equal addresses prove that this is the same JSON node. Comparing contents would also pass
    // for a copy.
    QCOMPARE(&*user.courseData, &courses);
    const UserData copy = user;
    // Copying the record copies its handles on the reply, not the JSON behind them.
    QCOMPARE(&*copy.courseData, &courses);
    QCOMPARE(&*copy.rawResponse, &*user.rawResponse);

    const std::vector<CourseEntry> entries = user.courses();
    // rawData is empty for a course without data, so it is checked before it is dereferenced.
    QVERIFY(entries[0].rawData);
    // The first star opens the optional, the second reaches the shared JSON.
    QCOMPARE(&**entries[0].rawData, &courses.at("C2001"));
    QCOMPARE(&*entries[0].lessons, &courses.at("C2001").at("list_lesson_chapter"));
    const CourseModel model = CourseModel::fromUserData(entries[0]);
    // The model built from an entry still points into the reply, so no step between reply and
    // model has copied the lessons.
    QCOMPARE(&*model.lessons, &*entries[0].lessons);
    QCOMPARE(&*model.rawData, &**entries[0].rawData);
}

void TestUserData::identityValuesBecomeText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << R"("std-7")"
                          << "std-7";
    // Identity values are not required to be text: numbers and flags are written out as they would
    // appear in JSON.
    QTest::newRow("number") << "100245"
                            << "100245";
    QTest::newRow("real") << "1.5"
                          << "1.5";
    QTest::newRow("boolean") << "true"
                             << "true";
    // Null gives empty text, not the word null.
    QTest::newRow("null") << "null"
                          << "";
    // Even an object is accepted and becomes its compact JSON text instead of throwing.
    QTest::newRow("object") << R"({"a":1})"
                            << R"({"a":1})";
}

void TestUserData::identityValuesBecomeText()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The value is pasted in as JSON source, so a row that means a text has to bring its own
    // quotes.
    const Json reply = parsed(qPrintable(R"({"Data": {"student_id": )" + value + "}}"));
    QCOMPARE(UserData::fromApiResponse(reply).studentId, expected);
}

void TestUserData::defaults_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QString>("syncSettings");
    // With no usable settings the intervals are 180 and 15 seconds and the speed steps are an
    // empty object. The keys stand in the order in which the settings are written.
    const QString defaults = R"({"sync_seconds_for_standby":180,"sync_seconds_for_video":15,"speed_rate_steps":{}})";
    QTest::newRow("empty reply") << "{}"
                                 << "1.7.0" << defaults;
    QTest::newRow("no intervals") << R"({"Data": {}, "AppMessage": "Login Success"})"
                                  << "1.7.0" << defaults;
    // A null interval is treated as one that was not sent.
    QTest::newRow("null intervals") << R"({"sync_seconds_for_standby": null, "sync_seconds_for_video": null})"
                                    << "1.7.0" << defaults;
    // The reply has the settings in a different order, but the result keeps its fixed one.
    QTest::newRow("intervals given")
        << R"({"sync_seconds_for_video": 20, "speed_rate_steps": {"1.0": "x"}, "sync_seconds_for_standby": 90})"
        << "1.7.0"
        << R"({"sync_seconds_for_standby":90,"sync_seconds_for_video":20,"speed_rate_steps":{"1.0":"x"}})";
    // Clamped as the heartbeat clamps them; one it would not use gives the default.
    QTest::newRow("huge intervals")
        << R"({"sync_seconds_for_standby": 1000000000000, "sync_seconds_for_video": 4294968})"
        << "1.7.0"
        << R"({"sync_seconds_for_standby":86400,"sync_seconds_for_video":86400,"speed_rate_steps":{}})";
    // A positive interval that is too short is raised to 5 seconds; the row above shows the upper
    // end, 86400.
    QTest::newRow("intervals below 5 s")
        << R"({"sync_seconds_for_standby": 1, "sync_seconds_for_video": 4})"
        << "1.7.0"
        << R"({"sync_seconds_for_standby":5,"sync_seconds_for_video":5,"speed_rate_steps":{}})";
    // Zero and negative values are not raised to 5 but replaced by the defaults, so 0 gives 180
    // and -15 gives 15.
    QTest::newRow("zero and negative intervals") << R"({"sync_seconds_for_standby": 0, "sync_seconds_for_video": -15})"
                                                 << "1.7.0" << defaults;
    // An interval has to be a JSON integer. The text "90" is not read as a number, and 1e12 is a
    // real, so it gives the default where 1000000000000 is cut to 86400.
    QTest::newRow("intervals of other kinds") << R"({"sync_seconds_for_standby": "90", "sync_seconds_for_video": 1e12})"
                                              << "1.7.0" << defaults;
    // The version is looked up in Data, then at the top level; 1.7.0 is used when neither has one.
    QTest::newRow("top-level version") << R"({"app_version": "1.6.0", "Data": {}})"
                                       << "1.6.0" << defaults;
    QTest::newRow("version in Data wins") << R"({"app_version": "1.6.0", "Data": {"app_version": "1.8.0"}})"
                                          << "1.8.0" << defaults;
    // A null version does not hide the one at the top level.
    QTest::newRow("null version in Data") << R"({"app_version": "1.6.0", "Data": {"app_version": null}})"
                                          << "1.6.0" << defaults;
}

void TestUserData::defaults()
{
    QFETCH(QString, reply);
    QFETCH(QString, appVersion);
    QFETCH(QString, syncSettings);
    const UserData user = UserData::fromApiResponse(parsed(qPrintable(reply)));
    QCOMPARE(user.appVersion, appVersion);
    QCOMPARE(json::dump(user.syncSettings), syncSettings);
    // No row sends a student id or a token, and both have to come out empty without an error.
    QCOMPARE(user.studentId, QString());
    QCOMPARE(user.loginToken, QString());
}

void TestUserData::courseIds_data()
{
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("list") << R"(["C2", "C1", "C3"])" << QStringList{"C2", "C1", "C3"};
    // Ids are held as text, so numbers are converted.
    QTest::newRow("list of numbers") << "[101, 102.5]" << QStringList{"101", "102.5"};
    // For an object the keys are the ids. Their order is kept, and the values 1 and 2 play no
    // part.
    QTest::newRow("object keeps key order") << R"({"zeta": 1, "alpha": 2})" << QStringList{"zeta", "alpha"};
    // A record in the list is not searched for its course_id. Its whole compact JSON text becomes
    // the id.
    QTest::newRow("list of records") << R"([{"course_id": "C1"}])" << QStringList{R"({"course_id":"C1"})"};
    // A single text is not taken as a list of one.
    QTest::newRow("text") << R"("C1")" << QStringList{};
    QTest::newRow("null") << "null" << QStringList{};
    QTest::newRow("empty list") << "[]" << QStringList{};
}

void TestUserData::courseIds()
{
    QFETCH(QString, relation);
    QFETCH(QStringList, ids);
    const QString reply = R"({"Data": {"relation_to_course": )" + relation
                          + R"(, "list_course_lesson_chapter": {"C1": {"course_name": "x"}}}})";
    QCOMPARE(UserData::fromApiResponse(parsed(qPrintable(reply))).courseCodes, ids);
}

void TestUserData::warnsWhenLessonDataIsMissing_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("warns");
    QTest::newRow("no course data") << R"({"relation_to_course": ["C1", "C2"]})" << true;
    // Empty, null and missing course data are treated alike.
    QTest::newRow("empty course data") << R"({"relation_to_course": ["C1", "C2"], "list_course_lesson_chapter": {}})"
                                       << true;
    QTest::newRow("null course data") << R"({"relation_to_course": ["C1", "C2"], "list_course_lesson_chapter": null})"
                                      << true;
    // With no courses there is no lesson data to miss, so nothing is logged.
    QTest::newRow("no courses") << R"({"relation_to_course": []})" << false;
    // The check looks at whether the course data is empty, not at whether it covers the listed
    // ids: C9 alone is enough to keep it quiet.
    QTest::newRow("course data present")
        << R"({"relation_to_course": ["C1", "C2"], "list_course_lesson_chapter": {"C9": {}}})" << false;
}

void TestUserData::warnsWhenLessonDataIsMissing()
{
    QFETCH(QString, data);
    QFETCH(bool, warns);
    // The capture has to exist before the reply is read, because the warnings are written during
    // that call.
    LogCapture log;
    const UserData user = UserData::fromApiResponse(parsed(qPrintable(R"({"Data": )" + data + "}")));
    // The text can be fixed because the rows that warn list the same two courses, C1 and C2. Both
    // warnings appear together or not at all.
    QCOMPARE(log.has("[WARNING] UserData.fromApiResponse - No lesson data found in server response for courses: "
                     "[C1, C2]"),
             warns);
    QCOMPARE(log.has("[WARNING] Production mode: Will NOT create sample data - app will show empty state until "
                     "real data is loaded"),
             warns);
    if (warns) {
        // No sample data is made up: the courses are listed without lessons.
        QCOMPARE_JSON(user.courseData, Json::object());
        QCOMPARE(user.courses().size(), size_t(2));
        QCOMPARE_JSON(user.courses()[0].lessons, Json::object());
    }
}

void TestUserData::readsSyncReplyList()
{
    // Of the four items two become courses. The text is skipped, the record without a course_id is
    // skipped, and the numeric id 2002 is turned into text.
    const Json reply = parsed(R"({
      "AppMessage": "Done!", "sync_seconds_for_video": 30,
      "Data": [
        {"course_id": "C2001", "course_index": 1, "course_play_length": 3600, "course_play_left": 900,
         "expiration_datetime": "2026-06-30 23:59:59", "expiration_day_left": 166, "expiration_already": 0,
         "timesup_already": 0, "first_play_datetime": "2025-11-02 19:04:11", "CheckOutStatusCode": "PAID",
         "student_id": "std-100245", "student_account_encrypted_2_password": "|a8f3c1d9e2|"},
        "not a record",
        {"course_index": 5},
        {"course_id": 2002}
      ]
    })");
    const UserData user = UserData::fromApiResponse(reply);

    QCOMPARE(user.courseCodes, QStringList({"C2001", "2002"}));
    QCOMPARE(user.studentId, QStringLiteral("std-100245")); // identity from the first record
    // The reply gives just the video interval, so the standby one takes its default.
    QCOMPARE_JSON(user.syncSettings["sync_seconds_for_standby"], Json(180));
    QCOMPARE_JSON(user.syncSettings["sync_seconds_for_video"], Json(30));

    const Json &first = user.courseData->at("C2001");
    // The record is reshaped to look like course data from a login reply, with a name, a color and
    // a lesson object added. Fields outside this list, such as student_id, remain in
    // raw_course_data alone.
    QCOMPARE(keysOf(first),
             QStringList({"course_id", "course_name", "course_color_code", "course_index", "course_play_length",
                          "course_play_left", "expiration_datetime", "expiration_day_left", "expiration_already",
                          "timesup_already", "first_play_datetime", "CheckOutStatusCode", "list_lesson_chapter",
                          "raw_course_data"}));
    // The sync record carries no name or color, so the id and the default color stand in.
    QCOMPARE_JSON(first["course_name"], Json("C2001"));
    QCOMPARE_JSON(first["course_color_code"], Json("#e47502"));
    QCOMPARE_JSON(first["course_index"], Json(1));
    QCOMPARE_JSON(first["course_play_left"], Json(900));
    QCOMPARE_JSON(first["first_play_datetime"], Json("2025-11-02 19:04:11"));
    QCOMPARE_JSON(first["CheckOutStatusCode"], Json("PAID"));
    QCOMPARE_JSON(first["list_lesson_chapter"], Json::object());
    // The record is also kept whole, as it was sent.
    QCOMPARE_JSON(first["raw_course_data"], reply["Data"][0]);

    // A bare record takes the defaults.
    QCOMPARE(json::dump(user.courseData->at("2002")),
             QStringLiteral(R"({"course_id":"2002","course_name":"2002","course_color_code":"#e47502",)"
                            R"("course_index":null,"course_play_length":0,"course_play_left":0,)"
                            R"("expiration_datetime":null,"expiration_day_left":0,"expiration_already":0,)"
                            R"("timesup_already":0,"first_play_datetime":null,"CheckOutStatusCode":"",)"
                            R"("list_lesson_chapter":{},"raw_course_data":{"course_id":2002}})"));

    // The reshaped records go through the same courses() as a login reply. This gives one entry
    // for each of the two ids.
    const std::vector<CourseEntry> courses = user.courses();
    QCOMPARE(courses.size(), size_t(2));
    QCOMPARE_JSON(courses[0].name, Json("C2001"));
    QCOMPARE(courses[1].id, QStringLiteral("2002"));
}

void TestUserData::oddDataGivesNoCourses_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("no Data") << R"({"AppMessage": "Login Success"})";
    QTest::newRow("null") << R"({"Data": null})";
    // An empty list is fine, but a list whose first item is not an object throws, as
    // typeFailures_data shows.
    QTest::newRow("empty list") << R"({"Data": []})";
    QTest::newRow("text") << R"({"Data": "std-1"})";
    QTest::newRow("number") << R"({"Data": 7})";
    // The reply is a list that contains the word Data, not an object with that key, and it is read
    // as a reply without data.
    QTest::newRow("reply not an object") << R"(["Data"])";
}

void TestUserData::oddDataGivesNoCourses()
{
    QFETCH(QString, reply);
    const UserData user = UserData::fromApiResponse(parsed(qPrintable(reply)));
    QVERIFY(user.courseCodes.isEmpty());
    // The course data is still an object in these cases, so code that looks up a course in it
    // needs no extra check for null.
    QCOMPARE_JSON(user.courseData, Json::object());
    QCOMPARE(user.studentId, QString());
    QVERIFY(user.courses().empty());
}

void TestUserData::typeFailures_data()
{
    QTest::addColumn<QString>("reply");
    // The identity is read from the first item, so that one must be an object. Later items of
    // another kind are skipped, as the sync test shows.
    QTest::newRow("first Data item is text") << R"({"Data": ["std-1", {"course_id": "C1"}]})";
    QTest::newRow("first Data item is a list") << R"({"Data": [[{"course_id": "C1"}]]})";
    // Null as the first item throws, although Data being null as a whole is accepted.
    QTest::newRow("first Data item is null") << R"({"Data": [null]})";
    // Missing or null course data is allowed; any other kind than an object is not.
    QTest::newRow("course data is a list") << R"({"Data": {"list_course_lesson_chapter": [{"course_id": "C1"}]}})";
    QTest::newRow("course data is text") << R"({"Data": {"list_course_lesson_chapter": "C1"}})";
}

void TestUserData::typeFailures()
{
    QFETCH(QString, reply);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UserData::fromApiResponse(parsed(qPrintable(reply))));
}

void TestUserData::courseEntries()
{
    // Each id stands for one case: C1 is complete, C2 has its own course_id but no name, C3 has
    // null fields, and C4 has no data. The listed order differs from the order of the data, so the
    // result shows which one is followed.
    const Json reply = parsed(R"({"Data": {
      "relation_to_course": ["C3", "C1", "C4", "C2"],
      "list_course_lesson_chapter": {
        "C1": {"course_id": "C1", "course_name": "เคมี", "course_color_code": "#43a047",
               "list_lesson_chapter": {"L1": {"lesson_name": "อะตอม"}}},
        "C2": {"course_id": "C2-real"},
        "C3": {"course_name": null, "course_color_code": null, "list_lesson_chapter": null},
        "C4": null
      }}})");
    const UserData user = UserData::fromApiResponse(reply);
    const Json &data = reply["Data"]["list_course_lesson_chapter"];
    // Created after the reply was read, so it holds just the lines that courses() writes.
    LogCapture log;
    const std::vector<CourseEntry> courses = user.courses();

    QCOMPARE(courses.size(), size_t(4));
    // Null fields are replaced in the entry by the id, the default color and an empty object,
    // while raw_data keeps the nulls as sent.
    QCOMPARE_JSON(courses[0].toMap(), Json({{"id", "C3"},
                                            {"name", "C3"},
                                            {"color", "#e47502"},
                                            {"lessons", Json::object()},
                                            {"raw_data", data["C3"]}}));
    QCOMPARE_JSON(courses[1].toMap(), Json({{"id", "C1"},
                                            {"name", "เคมี"},
                                            {"color", "#43a047"},
                                            {"lessons", data["C1"]["list_lesson_chapter"]},
                                            {"raw_data", data["C1"]}}));
    // An id without data: listed by its id, without lessons and without raw data.
    QCOMPARE_JSON(courses[2].toMap(),
                  Json({{"id", "C4"}, {"name", "C4"}, {"color", "#e47502"}, {"lessons", Json::object()}}));
    // Without a name, the record's own course_id is preferred to the listed id C2.
    QCOMPARE_JSON(courses[3].name, Json("C2-real"));
    // One line for C4 and none for C3, whose record exists even though its fields are null.
    QCOMPARE(log.lines(), QStringList{"[DEBUG] UserData.courses - No data found for course: C4"});
}

void TestUserData::coursesRejectsNonObjectEntry_data()
{
    // Null is not in this table because it means no data, as C4 shows above. Other kinds throw,
    // even an empty list.
    QTest::addColumn<QString>("entry");
    QTest::newRow("text") << R"("C1")";
    QTest::newRow("list") << "[]";
    QTest::newRow("number") << "1";
}

void TestUserData::coursesRejectsNonObjectEntry()
{
    QFETCH(QString, entry);
    // Reading the reply must succeed here, since it stands outside the exception check. The entry
    // is first looked into by courses(), so its callers have to expect the exception.
    const UserData user = UserData::fromApiResponse(parsed(qPrintable(
        R"({"Data": {"relation_to_course": ["C1"], "list_course_lesson_chapter": {"C1": )" + entry + "}}}")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, user.courses());
}

void TestUserData::fullName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "สมชาย"
                          << "ใจดี"
                          << "สมชาย ใจดี";
    // The space that joins the two names must not be left over at the end.
    QTest::newRow("no last name") << "สมชาย"
                                  << ""
                                  << "สมชาย";
    QTest::newRow("no first name") << ""
                                   << "ใจดี"
                                   << "ใจดี";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
    // The joined text is trimmed at its ends only. Inside, the blank after Anan, the joining space
    // and the blank before Sook all remain, which makes three.
    QTest::newRow("padded") << "  Anan "
                            << " Sook\t"
                            << "Anan   Sook";
}

void TestUserData::fullName()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, expected);
    // The names are set directly, without a reply, because fullName() is worked out from the two
    // fields when it is called.
    UserData user;
    user.firstName = first;
    user.lastName = last;
    QCOMPARE(user.fullName(), expected);
    // The map has to give the same text as the method, including the empty one.
    QCOMPARE_JSON(user.toMap()["full_name"], Json(expected.toStdString()));
}

// Includes the QCoreApplication setup and runs the slots in the order in which the class declares
// them.
QTEST_GUILESS_MAIN(TestUserData)
#include "tst_user_data.moc"
