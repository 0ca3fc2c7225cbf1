// The demo server's account store on a clock the test moves: viewing quota is the time
// between playback reports, so it is tested without waiting for that time to pass.

#include "AccountStore.h"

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
        AccountStore::SteadyClock::time_point now {};
        AccountStore store(QStringLiteral("https://127.0.0.1:1"), [&now] { return now; });
        const auto login = store.login("demo", "demo1234");
        QVERIFY(login);
        const std::string studentId = login->data["student_id"].get<std::string>();
        const std::string token = login->data["login_token"].get<std::string>();
        const std::string metered = demoCourse(true);
        const std::string buffet = demoCourse(false);
        QVERIFY(!metered.empty() && !buffet.empty());

        auto playLeft = [&](const std::string &courseId) {
            const auto result
                = store.playing(studentId, token, courseId, std::nullopt, std::nullopt, "{}", std::nullopt);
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
        QVERIFY2(
            before - after >= 1 && before - after <= 10, qPrintable(QStringLiteral("%1 → %2").arg(before).arg(after)));
        QCOMPARE(buffetAfter, buffetBefore);
    }
};

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_account_store.moc"
