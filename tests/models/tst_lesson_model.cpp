/*
 * Reads lessons and their chapters from JSON and checks the names, codes, video lengths and log
 * texts that result. The id is passed beside the JSON, since in the server's data it is the key
 * and not part of the value. Single fields are read leniently: a missing name gets a placeholder
 * and an unusable length becomes nothing. The structure is strict, and a lesson, chapter list or
 * chapter of the wrong kind throws std::invalid_argument. In the tables a dash stands for an
 * optional without a value, which keeps it apart from empty text.
 */
#include "models/LessonModel.h"
#include "support/JsonText.h"

#include <QTest>
#include <stdexcept>

using namespace varnelo;
using varnelo::test::parsed;

// Slots are defined after the class: moc does not read raw string literals, and the
// cases below are full of them.
class TestLessonModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsLessonInKeyOrder();
    void lessonTexts_data();
    void lessonTexts();
    void chapterFields_data();
    void chapterFields();
    void videoLength_data();
    void videoLength();
    void lengthBeyondAnyVideoIsUnknown_data();
    void lengthBeyondAnyVideoIsUnknown();
    void malformedChapterListFails_data();
    void malformedChapterListFails();
};

namespace {

// "-" in a table stands for nothing.
QString orDash(const std::optional<QString> &value) { return value.value_or(QStringLiteral("-")); }

} // namespace

void TestLessonModel::readsLessonInKeyOrder()
{
    // The chapter ids are deliberately out of alphabetical order, so a reader that sorted the keys
    // would fail the order check below. The last chapter is an empty object, which still has to
    // become a chapter.
    const LessonModel lesson = LessonModel::fromJson("L0102", parsed(R"({
        "lesson_name": "บทที่ 1: การเคลื่อนที่", "lesson_level_abbr": "M4", "lesson_color_code": "#7b1fa2",
        "lesson_print_file_code": "phy-print", "lesson_tablet_file_code": null,
        "list_chapter": {
          "C0201": {"chapter_name": "ความเร็ว", "chapter_video_path": "https://127.0.0.1/hls/a/index.m3u8",
                    "chapter_video_length": 754},
          "C0105": {"chapter_name": "ความเร่ง", "chapter_video_length": "60"},
          "C0110": {}}})"));
    QCOMPARE(lesson.id, QStringLiteral("L0102"));
    QCOMPARE(lesson.name, QStringLiteral("บทที่ 1: การเคลื่อนที่"));
    QCOMPARE(lesson.printFileCode, std::optional<QString>("phy-print"));
    // A code sent as null is the same as no code.
    QCOMPARE(lesson.tabletFileCode, std::nullopt);
    // The order of the keys, not of the ids.
    QCOMPARE(lesson.chapterCount(), 3);
    QStringList ids;
    for (const ChapterModel &c : lesson.chaptersList())
        ids << c.id;
    QCOMPARE(ids, (QStringList{"C0201", "C0105", "C0110"}));
    // The index is the position in key order, so C0110 is at 2 although it would sort second. An
    // unknown id gives -1, which callers must check before using it as an index.
    QCOMPARE(lesson.indexOfChapter("C0110"), 2);
    QCOMPARE(lesson.indexOfChapter("C9"), -1);
    QCOMPARE(lesson.chapters[2].name, QStringLiteral("ไม่มีชื่อตอน"));

    // The log text gives the number of chapters, not their contents.
    QCOMPARE(lesson.toLogText(), QStringLiteral("LessonModel(id: L0102, name: บทที่ 1: การเคลื่อนที่, chapters: 3)"));
    // A chapter's log text says whether there is a video but does not print its address.
    QCOMPARE(lesson.chapters[0].toLogText(), QStringLiteral("ChapterModel(id: C0201, name: ความเร็ว, hasVideo: true)"));
    QCOMPARE(lesson.chapters[2].toLogText(),
             QStringLiteral("ChapterModel(id: C0110, name: ไม่มีชื่อตอน, hasVideo: false)"));
}

void TestLessonModel::lessonTexts_data()
{
    QTest::addColumn<QString>("lesson");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("print");
    QTest::addColumn<int>("chapters");
    // Numbers are accepted where text is expected and written out as text.
    QTest::newRow("number as name") << R"({"lesson_name": 42})"
                                    << "42"
                                    << "-" << 0;
    QTest::newRow("real as name") << R"({"lesson_name": 1.5})"
                                  << "1.5"
                                  << "-" << 0;
    QTest::newRow("null name") << R"({"lesson_name": null})"
                               << "ไม่มีชื่อบทเรียน"
                               << "-" << 0;
    // A missing name and a null one give the same placeholder.
    QTest::newRow("absent name") << R"({})"
                                 << "ไม่มีชื่อบทเรียน"
                                 << "-" << 0;
    // Empty text does not count as missing, so the placeholder is not used.
    QTest::newRow("empty name stays") << R"({"lesson_name": ""})"
                                      << ""
                                      << "-" << 0;
    QTest::newRow("code as number") << R"({"lesson_name": "x", "lesson_print_file_code": 12})"
                                    << "x"
                                    << "12" << 0;
    // The code is present but empty, hence "" and not the dash.
    QTest::newRow("empty code stays") << R"({"lesson_name": "x", "lesson_print_file_code": ""})"
                                      << "x"
                                      << "" << 0;
    // Null stands for no chapters. A list or a text in this place throws, as
    // malformedChapterListFails_data shows.
    QTest::newRow("null chapter list") << R"({"lesson_name": "x", "list_chapter": null})"
                                       << "x"
                                       << "-" << 0;
    QTest::newRow("empty chapter list") << R"({"lesson_name": "x", "list_chapter": {}})"
                                        << "x"
                                        << "-" << 0;
}

void TestLessonModel::lessonTexts()
{
    QFETCH(QString, lesson);
    QFETCH(QString, name);
    QFETCH(QString, print);
    QFETCH(int, chapters);
    const LessonModel l = LessonModel::fromJson("L1", parsed(lesson));
    QCOMPARE(l.name, name);
    QCOMPARE(orDash(l.printFileCode), print);
    QCOMPARE(l.chapterCount(), chapters);
}

void TestLessonModel::chapterFields_data()
{
    QTest::addColumn<QString>("chapter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("fileCode");
    QTest::addColumn<bool>("hasVideo");
    QTest::newRow("all there") << R"({"chapter_name": "บทนำ", "chapter_video_path": "https://127.0.0.1/v.m3u8",)"
                                  R"( "chapter_cover_path": "/c.jpg", "chapter_vdo_file_code": "vdo-1"})"
                               << "บทนำ"
                               << "/c.jpg"
                               << "vdo-1" << true;
    QTest::newRow("null name") << R"({"chapter_name": null})"
                               << "ไม่มีชื่อตอน"
                               << "-"
                               << "-" << false;
    QTest::newRow("empty name stays") << R"({"chapter_name": ""})"
                                      << ""
                                      << "-"
                                      << "-" << false;
    QTest::newRow("number as name") << R"({"chapter_name": 7})"
                                    << "7"
                                    << "-"
                                    << "-" << false;
    // The second cover key is used because the first is null.
    QTest::newRow("cover falls back") << R"({"chapter_cover_path": null, "chapter_video_cover_path": "/v.jpg"})"
                                      << "ไม่มีชื่อตอน"
                                      << "/v.jpg"
                                      << "-" << false;
    // An empty first cover is a value, so it ends the search and /v.jpg is not used.
    QTest::newRow("empty cover does not fall back")
        << R"({"chapter_cover_path": "", "chapter_video_cover_path": "/v.jpg"})"
        << "ไม่มีชื่อตอน"
        << ""
        << "-" << false;
    // Either a non-empty address or a non-empty file code is enough for hasVideo.
    QTest::newRow("file code without address") << R"({"chapter_video_path": "", "chapter_vdo_file_code": "vdo-9"})"
                                               << "ไม่มีชื่อตอน"
                                               << "-"
                                               << "vdo-9" << true;
    // Both keys are present but empty, which does not count as a video. The file code is still
    // kept as empty text.
    QTest::newRow("empty address and code") << R"({"chapter_video_path": "", "chapter_vdo_file_code": ""})"
                                            << "ไม่มีชื่อตอน"
                                            << "-"
                                            << "" << false;
}

void TestLessonModel::chapterFields()
{
    QFETCH(QString, chapter);
    QFETCH(QString, name);
    QFETCH(QString, cover);
    QFETCH(QString, fileCode);
    QFETCH(bool, hasVideo);
    // The table has no id column because the id comes from the caller, not from the JSON.
    const ChapterModel c = ChapterModel::fromJson("CH1", parsed(chapter));
    QCOMPARE(c.id, QStringLiteral("CH1"));
    QCOMPARE(c.name, name);
    QCOMPARE(orDash(c.videoCoverPath), cover);
    QCOMPARE(orDash(c.videoFileCode), fileCode);
    QCOMPARE(c.hasVideo(), hasVideo);
}

void TestLessonModel::videoLength_data()
{
    // The column holds JSON source, so the raw literal with inner quotes is a JSON text and the
    // bare 754 is a number.
    QTest::addColumn<QString>("length");  // the JSON value of "chapter_video_length"
    QTest::addColumn<QString>("seconds"); // "-": nothing
    QTest::newRow("integer") << "754"
                             << "754";
    // Lengths are rounded, whereas the course model cuts fractions off.
    QTest::newRow("real half rounds up") << "754.5"
                                         << "755";
    QTest::newRow("real below half") << "754.4"
                                     << "754";
    // A half is rounded away from zero, so -2.5 gives -3 and not -2. A negative length is not
    // refused here.
    QTest::newRow("negative half away from zero") << "-2.5"
                                                  << "-3";
    // Text is read as a real number first and then rounded by the same rule.
    QTest::newRow("text real") << R"("754.4")"
                               << "754";
    QTest::newRow("text half") << R"("89.5")"
                               << "90";
    // Blanks around the number are ignored.
    QTest::newRow("text with blanks") << R"(" 45.0 ")"
                                      << "45";
    QTest::newRow("text integer") << R"("60")"
                                  << "60";
    QTest::newRow("text not a number") << R"("not yet")"
                                       << "-";
    QTest::newRow("empty text") << R"("")"
                                << "-";
    // A flag is not taken as the number 1.
    QTest::newRow("true") << "true"
                          << "-";
    QTest::newRow("null") << "null"
                          << "-";
    QTest::newRow("list") << "[60]"
                          << "-";
    // The size has to be checked before the value is turned into an integer, because converting a
    // double that does not fit is undefined in C++.
    QTest::newRow("beyond 64 bits") << "1e300"
                                    << "-";
}

void TestLessonModel::videoLength()
{
    QFETCH(QString, length);
    QFETCH(QString, seconds);
    const Json value = parsed(length);
    const std::optional<qint64> expected =
        seconds == QLatin1String("-") ? std::nullopt : std::optional<qint64>(seconds.toLongLong());
    // The value is checked twice, by the function alone and through a chapter, so that the chapter
    // is known to follow the same rules.
    QCOMPARE(parseVideoLength(value), expected);
    Json chapter = Json::object();
    chapter["chapter_video_length"] = value;
    QCOMPARE(ChapterModel::fromJson("C", chapter).videoLength, expected);
}

// The length becomes the chapter card's hh:mm:ss text: one that no video has is no length.
void TestLessonModel::lengthBeyondAnyVideoIsUnknown_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("seconds"); // "-": nothing
    // The limit is 24 * 60 * 60 = 86400 seconds, and the limit itself is still accepted.
    QTest::newRow("a day") << "86400"
                           << "86400";
    QTest::newRow("a day and a second") << "86401"
                                        << "-";
    // This fits a qint64, so it is the one-day limit and not the integer type that rules it out.
    QTest::newRow("INT64 max") << "9223372036854775807"
                               << "-";
    // This fits only an unsigned 64-bit integer. Read as signed it would turn into -1, which would
    // pass as a length, since negative values are not refused.
    QTest::newRow("2^64 - 1") << "18446744073709551615"
                              << "-";
    // A length sent as text is held to the same limit after it has been read.
    QTest::newRow("text 1e15") << R"("1e15")"
                               << "-";
}

void TestLessonModel::lengthBeyondAnyVideoIsUnknown()
{
    QFETCH(QString, length);
    QFETCH(QString, seconds);
    Json chapter = Json::object();
    chapter["chapter_video_length"] = parsed(length);
    const std::optional<qint64> expected =
        seconds == QLatin1String("-") ? std::nullopt : std::optional<qint64>(seconds.toLongLong());
    QCOMPARE(ChapterModel::fromJson("C", chapter).videoLength, expected);
}

void TestLessonModel::malformedChapterListFails_data()
{
    QTest::addColumn<QString>("lesson");
    QTest::newRow("list instead of object") << R"({"list_chapter": [{"chapter_name": "a"}]})";
    QTest::newRow("text instead of object") << R"({"list_chapter": "none"})";
    // One bad chapter fails the whole lesson, although C1 alone would be fine.
    QTest::newRow("a chapter that is no object") << R"({"list_chapter": {"C1": {}, "C2": "x"}})";
    // The lesson itself must be an object too; a text is not taken as its name.
    QTest::newRow("lesson that is no object") << R"("lesson")";
}

void TestLessonModel::malformedChapterListFails()
{
    QFETCH(QString, lesson);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LessonModel::fromJson("L1", parsed(lesson)));
}

QTEST_GUILESS_MAIN(TestLessonModel)
#include "tst_lesson_model.moc"
