// The demo server's account store on a clock the test moves: viewing quota is the time
// between playback reports, so it is tested without waiting for that time to pass.

#include "AccountStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::demo;

namespace {

// The demo account's first course that is metered, running and has time left; or its first
// course that is not metered.
std::string demoCourse(bool metered)
{
    for (const AccountDef &account : accounts())
        if (account.username == "demo")
            for (const std::string &id : account.courseIds) {
                const CourseDef *course = findCourse(id);
                if (course && course->expiresInDays > 0 && course->unlimited != metered
                    && (!metered || course->playLeftSeconds > 600))
                    return id;
            }
    return {};
}

} // namespace

class TestAccountStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playingSpendsQuota()
    {
        AccountStore::SteadyClock::time_point now{};
        AccountStore store(QStringLiteral("https://127.0.0.1:1"), [&now] { return now; });
        const auto login = store.login("demo", "demo1234");
        QVERIFY(login);
        const std::string studentId = login->data["student_id"].get<std::string>();
        const std::string token = login->data["login_token"].get<std::string>();
        const std::string metered = demoCourse(true);
        const std::string buffet = demoCourse(false);
        QVERIFY(!metered.empty() && !buffet.empty());

        auto playLeft = [&](const std::string &courseId) {
            const auto result =
                store.playing(studentId, token, courseId, std::nullopt, std::nullopt, "{}", std::nullopt);
            for (const Json &status : result.courses)
                if (status["course_id"] == courseId)
                    return status["course_play_left"].get<qint64>();
            return qint64(-1);
        };
        const qint64 before = playLeft(metered);
        const qint64 buffetBefore = playLeft(buffet);
        now += std::chrono::milliseconds(1200); // quota is the time between reports
        const qint64 after = playLeft(metered);
        const qint64 buffetAfter = playLeft(buffet);
        QVERIFY2(before - after >= 1 && before - after <= 10,
                 qPrintable(QStringLiteral("%1 → %2").arg(before).arg(after)));
        QCOMPARE(buffetAfter, buffetBefore);
    }

    // A new store on the same state file goes on where the last one stopped: the session, the
    // quota spent to the second and the place reached; a file that is no database is refused.
    void stateFileCarriesOverToTheNextStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.sqlite"));
        AccountStore::SteadyClock::time_point now{};
        const std::string metered = demoCourse(true);
        std::string studentId, token;
        qint64 before = 0;
        auto playLeft = [&](const AccountStore::EventResult &result) {
            for (const Json &status : result.courses)
                if (status["course_id"] == metered)
                    return status["course_play_left"].get<qint64>();
            return qint64(-1);
        };
        {
            QString error;
            AccountStore store(
                QStringLiteral("https://127.0.0.1:1"), [&now] { return now; }, StateFile::open(path, &error));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const auto login = store.login("demo", "demo1234");
            studentId = login->data["student_id"].get<std::string>();
            token = login->data["login_token"].get<std::string>();
            const Json &course = login->data["list_course_lesson_chapter"][metered];
            before = course["course_play_left"].get<qint64>();
            std::string lessonId, chapterId;
            for (const auto &[id, lesson] : course["list_lesson_chapter"].items())
                if (chapterId.empty() && lesson.contains("list_chapter") && !lesson["list_chapter"].empty()) {
                    lessonId = id;
                    chapterId = lesson["list_chapter"].begin().key();
                }
            QVERIFY(!chapterId.empty());
            for (double position : {10.0, 40.0, 70.5}) {
                store.playing(studentId, token, metered, lessonId, chapterId, "{}", position);
                now += AccountStore::kMaxChargedGap;
            }
        }
        QString error;
        AccountStore next(
            QStringLiteral("https://127.0.0.1:2"), [&now] { return now; }, StateFile::open(path, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto sync = next.sync(studentId, token, metered);
        QCOMPARE(int(sync.status), int(AccountStore::Status::Ok));
        QCOMPARE(playLeft(sync), before - 60);
        const auto last = next.lastPlay(studentId, token, metered);
        QCOMPARE(last.record["vdo_second"].get<qint64>(), qint64(70));
        // The stream address is this store's, not the one it had when it was written.
        QVERIFY(last.record["chapter_video_path"].get<std::string>().rfind("https://127.0.0.1:2/media/hls/", 0) == 0);

        QFile junk(dir.filePath(QStringLiteral("junk.sqlite")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY(!StateFile::open(junk.fileName(), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_account_store.moc"
