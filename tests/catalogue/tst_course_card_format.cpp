/*
 * Checks how a course record turns into the texts, colours and button of a course card. The
 * formatting functions are tried alone first, over tables of inputs and expected outputs; then
 * whole cards are built from a course, an optional last-play record and a fixed present time, and
 * some of them are read back through the card model as a row sees them. The out-of-range cases
 * start one step earlier, from the raw JSON entry, so they pass through parsing, formatting and
 * the model. The last test drives the tap guard with virtual time, so nothing here waits on a real
 * clock.
 */
#include "catalogue/CourseCardFormat.h"
#include "catalogue/CourseCardModel.h"
#include "catalogue/TapGuard.h"
#include "core/Clock.h"
#include "models/UserData.h"
#include "support/LogCapture.h"
#include "support/ModelRows.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace varnelo;

namespace {
// The card as the course row draws it: its roles by name.
QVariantMap shownCard(const CourseCardInfo &info)
{
    // The model lives only for this call. It holds a single card, so row 0 is that card, and the
    // map returned is a copy that outlives the model.
    CourseCardModel model;
    model.update({CourseCard{QStringLiteral("row/") + info.id, true, info}});
    return test::modelRow(model, 0);
}
} // namespace
using namespace varnelo::test;

namespace {

// Every card is built against this moment and not the system clock, so relative texts stay the
// same whenever the test runs: a record finished at 08:00 is two hours old.
const QDateTime kNow(QDate(2026, 1, 15), QTime(10, 0));

CourseModel course(const QString &name, qint64 playLeft)
{
    CourseModel c;
    c.id = QStringLiteral("C1");
    c.name = name;
    c.playLength = 36000;
    c.playLeft = playLeft;
    c.courseVdoLength = 5400;
    c.expirationDayLeft = 12;
    // This date lies before kNow while 12 days are said to be left. Tests with time left still
    // expect an open card, so the date is text to print and does not decide expiry.
    c.expirationDatetime = QStringLiteral("2025-12-31 23:59:59");
    return c;
}

// The finish time is taken as Json and not as a string so that a test can also pass a value of the
// wrong type, such as a number.
Json record(const std::string &courseId, const Json &finish)
{
    return {{"course_id", courseId}, {"lesson_id", "L1"}, {"chapter_id", "CH1"}, {"finish_datetime", finish}};
}

} // namespace

class TestCourseCardFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // The casts matter: QTest checks each cell's type against its column, and a plain int does
        // not match a qint64 column. 3725 is 1 × 3600 + 2 × 60 + 5.
        QTest::newRow("hours") << qint64(3725) << "01:02:05";
        QTest::newRow("minutes only") << qint64(125) << "02:05";
        // Below one hour the hours part is left out, down to one second. Zero is the exception: it
        // is written in the long form, 00:00:00, and negative values share it.
        QTest::newRow("under a minute") << qint64(59) << "00:59";
        QTest::newRow("exactly an hour") << qint64(3600) << "01:00:00";
        // Hours are not wrapped into days nor cut to two digits: 360061 s is 100 hours, 1 minute
        // and 1 second.
        QTest::newRow("past 99 hours") << qint64(100 * 3600 + 61) << "100:01:01";
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("negative") << qint64(-5) << "00:00:00";
    }
    void duration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(CourseCardFormat::formatDuration(seconds), text);
    }

    void durationInHours_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole hours") << qint64(7200) << "2 ชม.";
        QTest::newRow("half hour") << qint64(5400) << "1.5 ชม.";
        // 4500 s is exactly 1.25 hours, a tie at one decimal. Rounding ties to the even digit
        // would give 1.2, so this row pins the direction.
        QTest::newRow("a tie rounds up") << qint64(4500) << "1.3 ชม.";
        // 3599 s is 0.9997 hours and rounds to 1.0. The decimal stays because the input is not a
        // whole number of hours; 7200 s, which is, shows as a bare 2.
        QTest::newRow("just under an hour") << qint64(3599) << "1.0 ชม.";
        QTest::newRow("zero") << qint64(0) << "0 ชม.";
        QTest::newRow("negative") << qint64(-1) << "0 ชม.";
    }
    void durationInHours()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(CourseCardFormat::formatDurationToHours(seconds), text);
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("iso date") << "2025-12-31"
                                  << "31/12/2025";
        QTest::newRow("server date-time") << "2025-03-05 23:59:59"
                                          << "05/03/2025";
        // In UTC this moment is already 04:30 on 6 March. The expected 5 March shows that the day
        // is taken as written, with no conversion between zones.
        QTest::newRow("iso with zone keeps the written day") << "2025-03-05T23:30:00-05:00"
                                                             << "05/03/2025";
        // Read as day first, so 5/3 is 5 March, and both parts are padded to two digits.
        QTest::newRow("day/month/year") << "5/3/2025"
                                        << "05/03/2025";
        QTest::newRow("not available") << "N/A"
                                       << "N/A";
        QTest::newRow("empty") << ""
                               << "N/A";
        QTest::newRow("dash but no date") << "31-12"
                                          << "31-12";
        // The shape is right but the calendar has no such day. Like the other inputs that give no
        // date, it comes back unchanged and is neither moved to March nor replaced by N/A; only
        // the empty text becomes N/A.
        QTest::newRow("no such day") << "2025-02-30"
                                     << "2025-02-30";
        QTest::newRow("two slashes needed") << "5/3"
                                            << "5/3";
        QTest::newRow("slashes but no numbers") << "a/b/c"
                                                << "a/b/c";
        QTest::newRow("plain text") << "soon"
                                    << "soon";
    }
    void dateText()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QCOMPARE(CourseCardFormat::formatDateString(input), text);
    }

    void buttonStates_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("hasProgress");
        QTest::addColumn<bool>("tapped");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<uint>("color");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("expired") << true << false << false << "หมดอายุ"
                                 << "forward-arrow" << 0xFFBDBDBDu << false;
        // Expiry decides the text and colour, progress alone decides the icon: an expired course
        // that was played keeps the play icon under the grey expired label.
        QTest::newRow("expired with progress") << true << true << false << "หมดอายุ"
                                               << "play" << 0xFFBDBDBDu << false;
        QTest::newRow("resume") << false << true << false << "ดูต่อ"
                                << "play" << 0xFF388E3Cu << true;
        // A tap only disables the button. Text, icon and colour stay as in the row above, so the
        // button does not change its look through them while the tap is held.
        QTest::newRow("resume, just tapped") << false << true << true << "ดูต่อ"
                                             << "play" << 0xFF388E3Cu << false;
        QTest::newRow("enter") << false << false << false << "เข้าสู่บทเรียน"
                               << "forward-arrow" << 0xFF424242u << true;
        QTest::newRow("enter, just tapped") << false << false << true << "เข้าสู่บทเรียน"
                                            << "forward-arrow" << 0xFF424242u << false;
    }
    void buttonStates()
    {
        QFETCH(bool, expired);
        QFETCH(bool, hasProgress);
        QFETCH(bool, tapped);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(uint, color);
        QFETCH(bool, enabled);
        const CardButton button = CourseCardFormat::cardButton(expired, hasProgress, tapped);
        QCOMPARE(button.text, text);
        QCOMPARE(button.icon, icon);
        QCOMPARE(button.color.rgba(), QRgb(color));
        QCOMPARE(button.enabled, enabled);
    }

    void cardWithoutTimeLeftIsExpired()
    {
        // The record belongs to the same course, so the card has progress; that is why the icon
        // below is play although the button reads expired.
        const Json last = record("C1", "2026-01-15 09:00:00");
        const CourseCardInfo info = CourseCardFormat::courseCardInfo(course("Physics ม.4", 0), false, &last, kNow);
        QVERIFY(info.expired);
        // The same course name gives the physics badge in cardTexts while time is left. With none
        // left, the expired badge and its grey take precedence over the subject.
        QCOMPARE(info.category.badge, QStringLiteral("หมดอายุ"));
        QCOMPARE(info.category.color.rgba(), QRgb(0xFF9E9E9E));
        QCOMPARE(info.button.text, QStringLiteral("หมดอายุ"));
        QCOMPARE(info.button.icon, QStringLiteral("play"));
        QVERIFY(!info.button.enabled);
        QCOMPARE(info.timeLeft, QStringLiteral("00:00:00"));
    }

    void cardTexts()
    {
        const Json mine = record("C1", "2026-01-15 08:00:00");
        const CourseCardInfo info = CourseCardFormat::courseCardInfo(course("Physics ม.4", 3725), false, &mine, kNow);
        QVERIFY(!info.expired);
        QCOMPARE(info.category.badge, QStringLiteral("ฟิสิกส์"));
        QCOMPARE(info.lessonTime, QStringLiteral("1.5 ชม."));
        QCOMPARE(info.studyTime, QStringLiteral("10 ชม."));
        QCOMPARE(info.timeLeft, QStringLiteral("01:02:05"));
        QCOMPARE(info.daysLeft, QStringLiteral("12 วัน"));
        QCOMPARE(info.expiryDate, QStringLiteral("31/12/2025"));
        QVERIFY(info.hasProgress && info.showLastPlayLine);
        QCOMPARE(info.lastViewTime, QStringLiteral("ดูล่าสุด 2 ชั่วโมงที่แล้ว"));
        QCOMPARE(info.button.text, QStringLiteral("ดูต่อ"));
        // Repeats one check through the model, so a role that is missing or bound to another field
        // fails here even if the formatter is right.
        QCOMPARE(shownCard(info).value("buttonText").toString(), QStringLiteral("ดูต่อ"));

        // Another course's record, or none, gives no last-play line.
        const Json other = record("C2", "2026-01-15 08:00:00");
        // The cast gives both elements the same pointer type. Without it the braced list would mix
        // a pointer with nullptr and its type could not be deduced.
        for (const Json *last : {&other, static_cast<const Json *>(nullptr)}) {
            const CourseCardInfo plain =
                CourseCardFormat::courseCardInfo(course("Physics ม.4", 3725), false, last, kNow);
            QVERIFY(!plain.hasProgress && !plain.showLastPlayLine);
            QCOMPARE(plain.button.text, QStringLiteral("เข้าสู่บทเรียน"));
        }

        CourseModel undated = course("Physics ม.4", 3725);
        undated.expirationDatetime.reset();
        QCOMPARE(CourseCardFormat::courseCardInfo(undated, false, nullptr, kNow).expiryDate, QStringLiteral("N/A"));
    }

    // Whatever number the server writes, the card shows a sane figure and opens unless no time
    // is left: the value is brought into range where the course record is read.
    void hostileNumbersOnTheCard_data()
    {
        QTest::addColumn<QString>("key");    // of the course record, the others as in a plain course
        QTest::addColumn<QVariant>("value"); // a double, a 64-bit integer (signed or not) or a text
        QTest::addColumn<QString>("field");  // of the card
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("logged");
        const double inf = std::numeric_limits<double>::infinity();
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        const QString left = QStringLiteral("course_play_left");
        const QString length = QStringLiteral("course_play_length");
        const QString days = QStringLiteral("expiration_day_left");
        // 87600 hours is 3650 days of 24 hours, so the ceiling for times agrees with the 3650 days
        // expected as the ceiling for days left.
        const QString tenYears = QStringLiteral("87600:00:00");
        QTest::newRow("time left 1e308") << left << QVariant(1e308) << "timeLeft" << tenYears << false << true;
        QTest::newRow("time left INT64 max") << left << QVariant(max) << "timeLeft" << tenYears << false << true;
        // This value does not fit a signed 64-bit integer. Converted carelessly it would become
        // -1, and the card would show as expired instead of full.
        QTest::newRow("time left 2^64 - 1")
            << left << QVariant(std::numeric_limits<quint64>::max()) << "timeLeft" << tenYears << false << true;
        QTest::newRow("time left +inf") << left << QVariant(inf) << "timeLeft" << tenYears << false << true;
        QTest::newRow("time left INT64 min") << left << QVariant(min) << "timeLeft"
                                             << "00:00:00" << true << true;
        // A small overdraft counts as no time left and is not logged, unlike INT64 min above,
        // which gives the same card but does leave a warning.
        QTest::newRow("time left overdrawn") << left << QVariant(-5.0) << "timeLeft"
                                             << "00:00:00" << true << false;
        // NaN compares false with both ends of a range, so a simple clamp can let it through. Here
        // it has to end as zero, which expires the card, without a warning.
        QTest::newRow("time left NaN") << left << QVariant(std::nan("")) << "timeLeft"
                                       << "00:00:00" << true << false;
        // The fraction is cut off, not rounded: 3725.9 becomes 3725 and ends in 05, where rounding
        // would give 06.
        QTest::newRow("time left in range") << left << QVariant(3725.9) << "timeLeft"
                                            << "01:02:05" << false << false;
        QTest::newRow("quota INT64 max") << length << QVariant(max) << "studyTime"
                                         << "87600 ชม." << false << true;
        QTest::newRow("quota 1e308") << length << QVariant(1e308) << "studyTime"
                                     << "87600 ชม." << false << true;
        QTest::newRow("quota -inf") << length << QVariant(-inf) << "studyTime"
                                    << "0 ชม." << false << true;
        QTest::newRow("video length 1e308") << QStringLiteral("course_vdo_length") << QVariant(1e308) << "lessonTime"
                                            << "87600 ชม." << false << true;
        // Zero days left does not expire the card; only the time left does, and that keeps its
        // plain value of 900 s in this row.
        QTest::newRow("days left -99999999999") << days << QVariant(qint64(-99999999999)) << "daysLeft"
                                                << "0 วัน" << false << true;
        QTest::newRow("days left 1e308") << days << QVariant(1e308) << "daysLeft"
                                         << "3650 วัน" << false << true;
        QTest::newRow("days left INT64 max") << days << QVariant(max) << "daysLeft"
                                             << "3650 วัน" << false << true;
        // A text is not parsed as a number: the same 1e308 gives 3650 days as a double but 0 as
        // text, and no warning is expected.
        QTest::newRow("days left as text") << days << QVariant(QStringLiteral("1e308")) << "daysLeft"
                                           << "0 วัน" << false << false;
        QTest::newRow("days left in range") << days << QVariant(12.9) << "daysLeft"
                                            << "12 วัน" << false << false;
    }
    void hostileNumbersOnTheCard()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, expired);
        QFETCH(bool, logged);
        // Each plain value is in range and 900 s are left, so an expired card or a warning can
        // come only from the one key the row replaces.
        Json raw = {{"course_play_length", 36000},
                    {"course_play_left", 900},
                    {"course_vdo_length", 5400},
                    {"expiration_day_left", 12}};
        Json &slot = raw[json::str(key)];
        // Each numeric type is stored as itself, so the parser meets a real double, signed or
        // unsigned value. Any other type falls to the default and is stored as text, so a new row
        // with a plain int would silently test a string; wrap it in qint64.
        switch (value.typeId()) {
        case QMetaType::Double:
            slot = value.toDouble();
            break;
        case QMetaType::LongLong:
            slot = value.toLongLong();
            break;
        case QMetaType::ULongLong:
            slot = value.toULongLong();
            break;
        default:
            slot = json::str(value.toString());
            break;
        }
        // The capture has to exist before the record is parsed, because the warning looked for at
        // the end is written during parsing.
        LogCapture log;
        const Json entry = {{"id", "C1"}, {"name", "Physics ม.4"}, {"raw_data", raw}};
        const CourseModel model = CourseModel::fromUserData(entry);
        const CourseCardInfo info = CourseCardFormat::courseCardInfo(model, false, nullptr, kNow);
        QCOMPARE(shownCard(info).value(field).toString(), text);
        QCOMPARE(info.expired, expired);
        QCOMPARE(info.button.enabled, !expired);
        // Compared in both directions: a missing warning fails, and so does one for a row that
        // expects silence.
        QCOMPARE(log.hasPrefix(QStringLiteral("[CourseModel] ⚠️ ")), logged);
    }

    void buffetCourseHasNoTimeLimit()
    {
        // The name also mentions maths, yet the buffet badge is expected. The 125 s left would
        // otherwise read 02:05 and the 36000 s quota 10 hours; both give way to the unlimited
        // text.
        const CourseCardInfo info = CourseCardFormat::courseCardInfo(course("บุฟเฟ่ต์ คณิต", 125), false, nullptr, kNow);
        QCOMPARE(info.category.badge, QStringLiteral("Buffet"));
        QCOMPARE(info.studyTime, QStringLiteral("ไม่จำกัดเวลา"));
        QCOMPARE(info.timeLeft, QStringLiteral("ไม่จำกัดเวลา"));
        QCOMPARE(info.lessonTime, QStringLiteral("1.5 ชม.")); // the lesson length is still shown
    }

    void unreadableRecordGivesNoLastPlayLine()
    {
        // A finish time that is no text would make the time text fail: the card keeps working.
        const Json bad = record("C1", 1736900000);
        LogCapture log;
        const CourseCardInfo info = CourseCardFormat::courseCardInfo(course("Physics", 3600), false, &bad, kNow);
        // The course id matches, so only the finish time is at fault. The record is then dropped
        // as a whole: progress goes too, and the button offers to enter instead of to resume.
        QVERIFY(!info.hasProgress && !info.showLastPlayLine);
        QCOMPARE(info.button.text, QStringLiteral("เข้าสู่บทเรียน"));
        QVERIFY(log.hasPrefix("[CourseCard] ❌ Error loading last play data: "));
    }

    void tapGuard_data()
    {
        QTest::addColumn<qint64>("holdMs");
        QTest::newRow("card, 1 s") << CourseCardFormat::kTapGuardMs;
        QTest::newRow("screen, 1500 ms") << qint64(1500);
    }
    void tapGuard()
    {
        QFETCH(qint64, holdMs);
        VirtualClock clock;
        TapGuard guard(clock, holdMs);
        QSignalSpy changes(&guard, &TapGuard::pendingChanged);
        QVERIFY(guard.tryAccept());
        QVERIFY(guard.pending());
        // Steps to one millisecond before the end of the hold, 1499 of 1500 for the screen row.
        // The tap refused there must not restart the hold, because one more millisecond has to
        // release the guard.
        clock.advance(holdMs - 1);
        QVERIFY(!guard.tryAccept());
        clock.advance(1);
        QVERIFY(!guard.pending());
        QVERIFY(guard.tryAccept());
        // Pending went on, off and on again. The refused tap changed nothing and so must emit no
        // signal.
        QCOMPARE(changes.count(), 3);

        // A guard that goes away while pending takes its wait with it.
        auto *gone = new TapGuard(clock, holdMs);
        QVERIFY(gone->tryAccept());
        delete gone;
        // No check follows; reaching the end is the result. If the wait were not cancelled with
        // its guard, this advance would call into the deleted object.
        clock.advance(holdMs);
    }
};

// Runs under a QCoreApplication, so no display is needed. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCourseCardFormat)
#include "tst_course_card_format.moc"
