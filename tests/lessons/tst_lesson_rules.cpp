// The lesson screen's rules that need no server: reading a course's lessons, the course index,
// the resume position and titles, chapter lengths and card resume data, the previous and next
// steps, and which lessons the list keeps open.

#include "lessons/LessonListFormat.h"
#include "lessons/LessonListModel.h"
#include "lessons/LessonNavigation.h"
#include "lessons/LessonRecords.h"
#include "models/UserData.h"
#include "support/JsonText.h"
#include "support/LogCapture.h"

#include <QTest>
#include <limits>

using namespace varnelo;
using namespace varnelo::test;

// Compares the dumped texts, not the values, so whatever json::dump writes takes part in the
// check, key order included.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::dump(actual), json::dump(expected))

// Slots are defined after the class: moc does not read raw string literals, and the
// cases below are full of them.
class TestLessonRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the slot with the _data suffix first, then runs the slot of the same name once
    // for each row it added. The two names must stay in step, and so must the column names and
    // types that QFETCH asks for.
    void lessonsOfCourse_data();
    void lessonsOfCourse();
    void courseIndex_data();
    void courseIndex();
    void formattedPosition_data();
    void formattedPosition();
    void enrichedRecord_data();
    void enrichedRecord();
    void duration_data();
    void duration();
    void cardResumeData();
    void recentLessonAndChapterLookup();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void openLessons();
    void listMadeAnewKeepsOnlyTheChosenLesson();
};

namespace {

// The text is spliced in as the value of "C1", so it must be a complete JSON value. Empty text
// would leave no value after the colon, which is why callers test for an empty course before
// calling.
UserData userWithCourse(const QString &courseJson)
{
    UserData user;
    user.courseData = parsed(QStringLiteral(R"({"C1": %1})").arg(courseJson));
    return user;
}

// Lessons "L1".."Ln" given as chapter counts; chapter ids are "<lesson>-c<k>", names "ch<k>".
QList<LessonModel> lessonsWith(const QList<int> &chapterCounts)
{
    // A count of 0 gives a lesson with no chapters. For example, {2, 1} makes L1 with L1-c1 and
    // L1-c2, and L2 with L2-c1.
    QList<LessonModel> lessons;
    for (int l = 0; l < chapterCounts.size(); ++l) {
        LessonModel lesson;
        // Ids count from 1 while the tests address lessons and chapters by index from 0, so
        // lessons[2] is "L3" and its first chapter is "L3-c1".
        lesson.id = QStringLiteral("L%1").arg(l + 1);
        lesson.name = QStringLiteral("lesson %1").arg(l + 1);
        for (int c = 0; c < chapterCounts[l]; ++c) {
            ChapterModel chapter;
            // The lesson id in front keeps chapter ids unique across lessons. A test that needs a
            // shared id overwrites one afterwards. Names do repeat: each lesson with chapters has
            // a "ch1".
            chapter.id = lesson.id + QStringLiteral("-c%1").arg(c + 1);
            chapter.name = QStringLiteral("ch%1").arg(c + 1);
            lesson.chapters.append(chapter);
        }
        lessons.append(lesson);
    }
    return lessons;
}

// Keeps the order of the list, so comparing the result checks order as well as content.
QStringList ids(const QList<LessonModel> &lessons)
{
    QStringList out;
    for (const LessonModel &l : lessons)
        out << l.id;
    return out;
}

// A fixed present moment, so that wording such as "an hour ago" does not depend on when the tests
// run. The start and finish times in the records below are chosen relative to it.
const QDateTime kNow(QDate(2026, 1, 15), QTime(10, 0));

} // namespace

void TestLessonRules::lessonsOfCourse_data()
{
    QTest::addColumn<QString>("course");  // the record under "C1", or "" for none
    QTest::addColumn<QString>("lessons"); // ids joined by ",", or "-" for nothing
    QTest::addColumn<QString>("logLine");
    // Sorted by key these would come out as 9, L0101, L0102, so the expected text holds only if
    // the order of the record survives both parsing and reading. The empty record under "9" still
    // counts as a lesson.
    QTest::newRow("keys out of sorted order")
        << R"({"list_lesson_chapter": {"L0102": {"lesson_name": "a"}, "L0101": {"lesson_name": "b"}, "9": {}}})"
        << "L0102,L0101,9"
        << "[DEBUG] LessonScreenNoCache: Successfully loaded 3 real lessons from server data";
    // The failure costs one lesson, not the course: L3 comes after the bad L2 and is still read.
    // L1 shows that a missing "list_chapter" is accepted, unlike one of the wrong type.
    QTest::newRow("a malformed lesson is left out")
        << R"({"list_lesson_chapter": {"L1": {}, "L2": {"list_chapter": [1]}, "L3": {"list_chapter": {"c": {}}}}})"
        << "L1,L3"
        << "[DEBUG] LessonScreenNoCache: Error creating lesson L2: LessonModel.fromJson: \"list_chapter\" is not an "
           "object";
    QTest::newRow("no course") << ""
                               << "-"
                               << "[DEBUG] LessonScreenNoCache: No course data found for C1";
    // An empty expected text means a list was returned with nothing in it, which differs from "-",
    // no list at all. A missing key, a null and an empty object all give the empty list and the
    // same log line.
    QTest::newRow("no lessons key") << R"({"course_name": "x"})"
                                    << ""
                                    << "[DEBUG] LessonScreenNoCache: No lessons found in course data";
    QTest::newRow("null lessons") << R"({"list_lesson_chapter": null})"
                                  << ""
                                  << "[DEBUG] LessonScreenNoCache: No lessons found in course data";
    QTest::newRow("empty lessons") << R"({"list_lesson_chapter": {}})"
                                   << ""
                                   << "[DEBUG] LessonScreenNoCache: No lessons found in course data";
    // A value of the wrong type is an error and yields no list, whereas the null above is treated
    // as having no lessons.
    QTest::newRow("lessons as a list") << R"({"list_lesson_chapter": [{"lesson_name": "a"}]})"
                                       << "-"
                                       << "[DEBUG] LessonScreenNoCache: Error loading real lesson data: "
                                          "\"list_lesson_chapter\" is not an object";
    // The course text is itself a quoted JSON string, so the user data becomes an object whose
    // "C1" is the text "C1".
    QTest::newRow("course record as text") << R"("C1")"
                                           << "-"
                                           << "[DEBUG] LessonScreenNoCache: Error loading real lesson data: "
                                              "the course record is not an object";
}

void TestLessonRules::lessonsOfCourse()
{
    QFETCH(QString, course);
    QFETCH(QString, lessons);
    QFETCH(QString, logLine);
    // Stays without course data when the row's text is empty, which is the "no course" case.
    UserData user;
    if (!course.isEmpty())
        user = userWithCourse(course);
    // Must exist before the fetch, since the line looked for below is logged during that call.
    LogCapture log;
    const auto list = LessonRecords::fetchFreshLessonData(user, "C1");
    // Folds the optional result into one text: no list becomes "-", an empty list joins to "", and
    // otherwise the ids are joined by commas.
    QCOMPARE(list ? ids(*list).join(',') : QStringLiteral("-"), lessons);
    QVERIFY2(log.has(logLine), qPrintable(log.lines().join('\n')));
}

void TestLessonRules::courseIndex_data()
{
    QTest::addColumn<QString>("course");
    // The row values carry the LL suffix because the type streamed into a row has to match the
    // column type, here qint64.
    QTest::addColumn<qint64>("index");
    QTest::newRow("number") << R"({"course_index": 3})" << 3LL;
    QTest::newRow("text") << R"({"course_index": "3"})" << 3LL;
    // The whole text has to be an integer. The leading 3 is not salvaged, and the result is the
    // fallback of 1.
    QTest::newRow("text not an integer") << R"({"course_index": "3a"})" << 1LL;
    // A real number falls back to 1 even when its value is whole, so the JSON type decides here
    // and not the value.
    QTest::newRow("real") << R"({"course_index": 3.0})" << 1LL;
    QTest::newRow("null") << R"({"course_index": null})" << 1LL;
    QTest::newRow("absent") << R"({})" << 1LL;
    QTest::newRow("no course") << "" << 1LL;
}

void TestLessonRules::courseIndex()
{
    QFETCH(QString, course);
    QFETCH(qint64, index);
    const UserData user = course.isEmpty() ? UserData() : userWithCourse(course);
    QCOMPARE(LessonRecords::courseIndex(&user, "C1"), index);
    // A null user is a valid argument and gives the same fallback of 1 as a missing course.
    QCOMPARE(LessonRecords::courseIndex(nullptr, "C1"), 1LL);
}

void TestLessonRules::formattedPosition_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // The fraction is dropped first: 3725 seconds are 62 minutes (3720) and 5 seconds. Minutes are
    // not carried into hours, unlike in formatDuration, which writes 3725 as 01:02:05.
    QTest::newRow("over an hour stays in minutes") << 3725.9 << "62:05";
    QTest::newRow("a minute and five") << 65.0 << "1:05";
    QTest::newRow("five seconds") << 5.0 << "0:05";
    QTest::newRow("just over ten") << 10.5 << "0:10";
    QTest::newRow("zero") << 0.0 << "0:00";
    // Cut, not rounded: rounding would give 60 seconds and the text 1:00.
    QTest::newRow("59.99") << 59.99 << "0:59";
    // Converting a double this large to an integer type that cannot hold it is undefined in C++,
    // so such a value has to be caught before the conversion. It reads as zero, as does infinity
    // below.
    QTest::newRow("beyond exact whole seconds") << 6.85185e60 << "0:00";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
}

void TestLessonRules::formattedPosition()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(LessonRecords::formatPosition(seconds), text);
}

void TestLessonRules::enrichedRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("added"); // the keys the copy gains, as compact JSON
    // Here "device_info" is text that itself contains JSON, hence the escaped quotes. The row
    // after the first gives it as a plain object instead.
    const QString info = R"("device_info": "{\"vdo_current_time\": 3725.9}")";
    QTest::newRow("found") << R"({"course_id": "C1", "lesson_id": "L2", "chapter_id": "L2-c1", )" + info + "}"
                           << R"({"vdo_current_time":3725.9,"formatted_position":"62:05","last_course_id":"C1",)"
                              R"("last_lesson_id":"L2","last_chapter_id":"L2-c1","lesson_title":"lesson 2",)"
                              R"("chapter_title":"ch1"})";
    // A number no video has: left out, as when there is none, rather than overflowing.
    QTest::newRow("position beyond any video")
        << R"({"course_id": "C1", "lesson_id": "L2", "chapter_id": "L2-c1", "device_info": {"vdo_current_time": 6.85185e60}})"
        << R"({"last_course_id":"C1","last_lesson_id":"L2","last_chapter_id":"L2-c1","lesson_title":"lesson 2",)"
           R"("chapter_title":"ch1"})";
    // Chapter L2-c1 does exist, in L2, but its title is still unknown: the chapter is looked up
    // within the lesson the record names, and L9 is not in the list.
    QTest::newRow("lesson unknown") << R"({"course_id": "C1", "lesson_id": "L9", "chapter_id": "L2-c1"})"
                                    << R"({"last_course_id":"C1","last_lesson_id":"L9","last_chapter_id":"L2-c1",)"
                                       R"("lesson_title":"ไม่ทราบชื่อบทเรียน","chapter_title":"ไม่ทราบชื่อตอน"})";
    // The lesson is found and gets its title, while the chapter is not among its own chapters. One
    // title can therefore be known without the other.
    QTest::newRow("chapter of another lesson") << R"({"course_id": "C1", "lesson_id": "L1", "chapter_id": "L2-c1"})"
                                               << R"({"last_course_id":"C1","last_lesson_id":"L1","last_chapter_id":)"
                                                  R"("L2-c1","lesson_title":"lesson 1","chapter_title":"ไม่ทราบชื่อตอน"})";
    // The ids are copied with their JSON type, so 2 stays a number, but a number does not match a
    // lesson's text id.
    QTest::newRow("ids as numbers match nothing")
        << R"({"course_id": 1, "lesson_id": 2, "chapter_id": 3})"
        << R"({"last_course_id":1,"last_lesson_id":2,"last_chapter_id":3,)"
           R"("lesson_title":"ไม่ทราบชื่อบทเรียน","chapter_title":"ไม่ทราบชื่อตอน"})";
    // Missing ids are added as nulls, not left out, whereas a missing position adds no key at all.
    QTest::newRow("ids absent") << R"({"device_info": "{}"})"
                                << R"({"last_course_id":null,"last_lesson_id":null,"last_chapter_id":null,)"
                                   R"("lesson_title":"ไม่ทราบชื่อบทเรียน","chapter_title":"ไม่ทราบชื่อตอน"})";
}

void TestLessonRules::enrichedRecord()
{
    QFETCH(QString, record);
    QFETCH(QString, added);
    const Json original = parsed(record);
    LogCapture log;
    // The lessons are L1 with two chapters and L2 with one, which is what the titles and the
    // unknown ids in the rows rely on.
    const Json enriched = LessonRecords::enrichLastPlay(original, lessonsWith({2, 1}));
    // The record's own keys come first and unchanged.
    Json expected = original;
    // Held in a named value so that it outlives the loop, since items() refers to the object it
    // walks and does not own it.
    const Json addedKeys = parsed(added);
    for (const auto &[key, value] : addedKeys.items())
        expected[key] = value;
    QCOMPARE_JSON(enriched, expected);
    // Checks both directions: the line is logged when the copy has no position and is absent when
    // it has one. No row's record has a top-level "vdo_current_time", so finding the key means the
    // call added it.
    QCOMPARE(log.has("[DEBUG] LessonScreen: ℹ️ No vdo_current_time found in device_info"),
             !enriched.contains("vdo_current_time"));
}

void TestLessonRules::duration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // 754 seconds are 12 minutes (720) and 34 seconds. The hours are written even when they are
    // zero.
    QTest::newRow("754") << 754LL << "00:12:34";
    QTest::newRow("3725") << 3725LL << "01:02:05";
    QTest::newRow("zero") << 0LL << "00:00:00";
    QTest::newRow("negative") << -5LL << "00:00:00";
    QTest::newRow("one") << 1LL << "00:00:01";
    // 360000 seconds are exactly 100 hours. Two digits are the least width of the hours, not a
    // limit, so the field grows and does not wrap.
    QTest::newRow("over 99 hours") << 360000LL << "100:00:00";
}

void TestLessonRules::duration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(LessonListFormat::formatDuration(seconds), text);
}

void TestLessonRules::cardResumeData()
{
    // The record holds two different positions, 95 and 120.5, so the expected result shows which
    // one was used. The integer 95 also has to come out as the real number 95.0.
    const Json record = parsed(R"({"course_id": "C1", "lesson_id": "L1", "chapter_id": "c7",
        "chapter_video_path": "https://127.0.0.1/hls/a/index.m3u8", "start_datetime": "2026-01-15 08:30:00",
        "finish_datetime": "2026-01-15 09:00:00", "vdo_second": 95,
        "device_info": "{\"vdo_current_time\": 120.5}", "vdo_current_time": 120.5})");
    const auto data = LessonListFormat::chapterResumeData(&record, "c7", kNow);
    // The result is an optional, so this check has to pass before it is dereferenced below. The
    // finish time of 09:00 is one hour before kNow, which gives the "1 hour ago" wording.
    QVERIFY(data);
    // The card's position is the record's "vdo_second", as the course cards read it.
    QCOMPARE_JSON(*data, parsed(R"({"video_position": 95.0, "vdo_current_time": 95.0, "source": "last_play_api",
        "chapter_id": "c7", "can_resume": true, "should_resume": true, "last_view_time": "ดูล่าสุด 1 ชั่วโมงที่แล้ว",
        "chapter_video_path": "https://127.0.0.1/hls/a/index.m3u8", "start_datetime": "2026-01-15 08:30:00",
        "finish_datetime": "2026-01-15 09:00:00"})"));

    // Another chapter, no record, or a record with a number for the id: no resume data.
    QVERIFY(!LessonListFormat::chapterResumeData(&record, "c8", kNow));
    QVERIFY(!LessonListFormat::chapterResumeData(nullptr, "c7", kNow));
    const Json numeric = parsed(R"({"chapter_id": 7})");
    // The number 7 and the text "7" do not match, because the record's chapter id has to be text.
    QVERIFY(!LessonListFormat::chapterResumeData(&numeric, "7", kNow));

    // Without a position the card still resumes, from the start; without keys, nulls.
    const Json bare = parsed(R"({"chapter_id": "c7"})");
    // With no finish time to measure from, the last view is worded simply as watched, with no span
    // of time.
    QCOMPARE_JSON(*LessonListFormat::chapterResumeData(&bare, "c7", kNow),
                  parsed(R"({"video_position": 0.0, "vdo_current_time": 0.0, "source": "last_play_api",
                      "chapter_id": "c7", "can_resume": true, "should_resume": true, "last_view_time": "ดูแล้ว",
                      "chapter_video_path": null, "start_datetime": null, "finish_datetime": null})"));

    // A finish time that is no text cannot be worded: logged, and no resume data.
    LogCapture log;
    const Json odd = parsed(R"({"chapter_id": "c7", "finish_datetime": 5})");
    QVERIFY(!LessonListFormat::chapterResumeData(&odd, "c7", kNow));
    // Only the start of the message is compared, because the rest describes the particular
    // failure.
    QVERIFY(log.hasPrefix("[ERROR] ChapterCardWithResume: Error loading resume data: "));
}

void TestLessonRules::recentLessonAndChapterLookup()
{
    // Two lessons hold a chapter "c7"; the third does not.
    QList<LessonModel> lessons = lessonsWith({2, 2, 1});
    // After these two lines L1 holds L1-c1 and c7, L2 holds c7 and L2-c2, and L3 holds L3-c1.
    lessons[0].chapters[1].id = "c7";
    lessons[1].chapters[0].id = "c7";
    const Json record = parsed(R"({"chapter_id": "c7"})");
    // The record names no lesson, so the match is by chapter id alone and both lessons that hold
    // c7 count as recent.
    QVERIFY(LessonListFormat::lessonHasRecentChapter(lessons[0], &record));
    QVERIFY(LessonListFormat::lessonHasRecentChapter(lessons[1], &record));
    QVERIFY(!LessonListFormat::lessonHasRecentChapter(lessons[2], &record));
    QVERIFY(!LessonListFormat::lessonHasRecentChapter(lessons[0], nullptr));
    // The lookup returns a single lesson, and the first in list order wins: L1, although L2 holds
    // c7 too.
    QCOMPARE(LessonListFormat::findLessonIdByChapter(lessons, "c7"), std::optional<QString>("L1"));
    QCOMPARE(LessonListFormat::findLessonIdByChapter(lessons, "L3-c1"), std::optional<QString>("L3"));
    QCOMPARE(LessonListFormat::findLessonIdByChapter(lessons, "nope"), std::nullopt);
    // Takes an index from 0 and shows a number from 1, so index 2 reads as lesson 3.
    QCOMPARE(LessonListFormat::lessonNumberText(2), QStringLiteral("บทที่ 3"));
}

void TestLessonRules::nextAndPrevious_data()
{
    QTest::addColumn<QList<int>>("chapterCounts");
    QTest::addColumn<int>("lesson");
    QTest::addColumn<int>("chapter");
    QTest::addColumn<QString>("next"); // "lesson,chapter" or "-"
    QTest::addColumn<QString>("previous");
    // Valid steps run from 0,0 and 0,1 through 1,0 to 1,2 and end with 2,0 and 2,1, counted from
    // 0. The row names count lessons from 1, so "lesson 2" there is index 1.
    const QList<int> three{2, 3, 2};
    QTest::newRow("inside a lesson") << three << 1 << 1 << "1,2"
                                     << "1,0";
    QTest::newRow("last chapter of lesson 2 -> first of lesson 3") << three << 1 << 2 << "2,0"
                                                                   << "1,1";
    QTest::newRow("first chapter of lesson 3 -> last of lesson 2") << three << 2 << 0 << "2,1"
                                                                   << "1,2";
    QTest::newRow("end of the course") << three << 2 << 1 << "-"
                                       << "2,0";
    QTest::newRow("start of the course") << three << 0 << 0 << "0,1"
                                         << "-";
    // Going forward, -1 plus one is chapter 0 of the same lesson. Going back, there is nothing
    // before it, so the step goes to the last chapter of the lesson before, just as from chapter
    // 0.
    QTest::newRow("chapter not found counts as -1") << three << 1 << -1 << "1,0"
                                                    << "0,1";
    // An empty lesson stops the walk and is not skipped: there is no next step from 0,1 although
    // the third lesson has chapters. The row below shows the same going back.
    QTest::newRow("following lesson without chapters") << QList<int>{2, 0, 2} << 0 << 1 << "-"
                                                       << "0,0";
    QTest::newRow("lesson before without chapters") << QList<int>{2, 0, 2} << 2 << 0 << "2,1"
                                                    << "-";
    // An index past the end of the list gives no step in either direction.
    QTest::newRow("lesson not in the list") << three << 5 << 0 << "-"
                                            << "-";
}

void TestLessonRules::nextAndPrevious()
{
    QFETCH(QList<int>, chapterCounts);
    QFETCH(int, lesson);
    QFETCH(int, chapter);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    const QList<LessonModel> lessons = lessonsWith(chapterCounts);
    const auto text = [](const std::optional<LessonNavigation::Step> &step) {
        return step ? QStringLiteral("%1,%2").arg(step->target.lesson).arg(step->target.chapter) : QStringLiteral("-");
    };
    const auto n = LessonNavigation::nextChapter(lessons, {lesson, chapter});
    const auto p = LessonNavigation::previousChapter(lessons, {lesson, chapter});
    QCOMPARE(text(n), next);
    QCOMPARE(text(p), previous);
    // otherLesson has to be true exactly when the step leaves the current lesson. Whether a step
    // exists at all was already settled by the text comparison, so skipping the check when there
    // is none hides nothing.
    if (n)
        QCOMPARE(n->otherLesson, n->target.lesson != lesson);
    if (p)
        QCOMPARE(p->otherLesson, p->target.lesson != lesson);
}

void TestLessonRules::openLessons()
{
    QList<LessonModel> lessons = lessonsWith({2, 2, 1});
    lessons[1].chapters[0].id = "L1-c2"; // the same id as the second chapter of L1
    // The model takes its clock as a function, so the test can hand it the fixed time.
    LessonListModel list([] { return kNow; });
    list.setLessons(lessons);
    QCOMPARE(list.expandedLessonIds(), QStringList());
    // A closed lesson has no chapter model, so a null result is normal and callers must check for
    // it before use.
    QVERIFY(!list.chapters(0));

    // A tap opens and closes; nothing else closes a lesson.
    list.toggle(2);
    QCOMPARE(list.expandedLessonIds(), QStringList{"L3"});
    QCOMPARE(list.chapters(2)->rowCount(), 1);

    // Choosing the shared chapter in L2 opens L2 (the screen's lesson) and L1 (the first
    // lesson holding that id); the cards of both show as selected.
    list.setScreenInputs(QStringLiteral("L2"), ChapterRef{1, 0});
    // Ids come in list order, not in the order of opening: L3 was opened first and is listed last.
    QCOMPARE(list.expandedLessonIds(), (QStringList{"L1", "L2", "L3"}));
    QVERIFY(list.chapters(0)->data(list.chapters(0)->index(1), ChapterListModel::SelectedRole).toBool());
    QVERIFY(list.chapters(1)->data(list.chapters(1)->index(0), ChapterListModel::SelectedRole).toBool());
    // L1 is open because of the shared id, but its other chapter, L1-c1, is not selected.
    // Selection follows the chapter id, not the lesson.
    QVERIFY(!list.chapters(0)->data(list.chapters(0)->index(0), ChapterListModel::SelectedRole).toBool());

    // Closing by hand, then handing the same inputs again, keeps it closed.
    list.toggle(0);
    // Opening happens when the choice changes, not each time the inputs are handed over. Otherwise
    // every refresh of the screen would undo a lesson closed by hand.
    list.setScreenInputs(QStringLiteral("L2"), ChapterRef{1, 0});
    QCOMPARE(list.expandedLessonIds(), (QStringList{"L2", "L3"}));

    // A new choice in another lesson opens that lesson without closing the others.
    list.setScreenInputs(QStringLiteral("L3"), ChapterRef{2, 0});
    // L3 was already open and stays so, which means a choice opens a lesson and does not toggle
    // it. L1 stays closed, as it does not hold the chosen L3-c1.
    QCOMPARE(list.expandedLessonIds(), (QStringList{"L2", "L3"}));
    list.setScreenInputs(QStringLiteral("L1"), ChapterRef{0, 0});
    QCOMPARE(list.expandedLessonIds(), (QStringList{"L1", "L2", "L3"}));
}

void TestLessonRules::listMadeAnewKeepsOnlyTheChosenLesson()
{
    const QList<LessonModel> lessons = lessonsWith({2, 2, 1});
    LessonListModel list([] { return kNow; });
    list.setLessons(lessons);
    list.toggle(0);
    list.setScreenInputs(QStringLiteral("L2"), ChapterRef{1, 1});
    list.toggle(2);
    // The three lessons are open for different reasons: L1 and L3 by a tap, L2 because its second
    // chapter was chosen. Making the list anew below separates these cases.
    QCOMPARE(list.expandedLessonIds(), (QStringList{"L1", "L2", "L3"}));

    // A record arriving now marks the lesson cards, but cards already made keep their state.
    const Json record = parsed(R"({"chapter_id": "L2-c1", "finish_datetime": "2026-01-15 09:59:30"})");
    list.setLastPlayData(record);
    // The lesson row answers from the record just set, whereas the chapter model of L2 was made
    // before it arrived and still reports no resume data.
    QVERIFY(list.data(list.index(1), LessonListModel::HasRecentRole).toBool());
    QVERIFY(!list.data(list.index(0), LessonListModel::HasRecentRole).toBool());
    QVERIFY(!list.chapters(1)->data(list.chapters(1)->index(0), ChapterListModel::HasResumeRole).toBool());

    // Drops what was opened by hand and keeps the choice, so L2 opens again while L1 and L3 end up
    // closed.
    list.recreate();
    QCOMPARE(list.expandedLessonIds(), QStringList{"L2"});
    QVERIFY(!list.chapters(0));
    // The cards made anew compute their resume data from the record now held.
    const ChapterListModel *cards = list.chapters(1);
    QVERIFY(cards->data(cards->index(0), ChapterListModel::HasResumeRole).toBool());
    // The record's finish time is 30 seconds before kNow, which is worded as watched just now.
    QCOMPARE(cards->data(cards->index(0), ChapterListModel::LastViewTimeRole).toString(),
             QStringLiteral("เพิ่งดูเมื่อสักครู่"));
    // The choice outlives the remaking too: L2-c2 is still selected, although the resume data
    // belongs to its neighbour L2-c1.
    QVERIFY(cards->data(cards->index(1), ChapterListModel::SelectedRole).toBool());
    QCOMPARE(list.data(list.index(1), LessonListModel::NumberTextRole).toString(), QStringLiteral("บทที่ 2"));
}

// Runs the slots under a QCoreApplication, so the tests need no display. The moc output is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestLessonRules)
#include "tst_lesson_rules.moc"
