/*
 * Tests the two caches that are filled from LAST_PLAY replies: LastPlayCache, which holds a record
 * per course for five minutes, and ResumeCacheManager, which holds an entry per chapter and writes
 * them to the preferences. Both run against a scripted server and a virtual clock. A typical test
 * logs in, starts a refresh, waits in real time for a request or log line to appear, and only then
 * advances the clock, because a timer that is not yet running would miss the step. The helpers at
 * the top build login replies and records that fit together by course id. The closing main runs
 * both test classes in one process.
 */
#include "core/DateTime.h"
#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// A login reply with `courses` courses; course i has `lessons` lessons of `chapters` chapters.
Json loginReply(int courses, int lessons = 1, int chapters = 1, bool withIndex = true)
{
    // Courses appear twice in a login reply: their ids in this list, and their contents in an
    // object keyed by the same ids.
    Json relation = Json::array();
    Json data = Json::object();
    for (int c = 1; c <= courses; ++c) {
        const std::string id = "C" + std::to_string(c);
        relation.push_back(id);
        Json lessonMap = Json::object();
        for (int l = 1; l <= lessons; ++l) {
            Json chapterMap = Json::object();
            // Lesson and chapter numbers are simply joined, so lesson 2, chapter 3 is CH23. Keep
            // both below 10: lesson 1, chapter 11 and lesson 11, chapter 1 would both become
            // CH111.
            for (int h = 1; h <= chapters; ++h)
                chapterMap["CH" + std::to_string(l) + std::to_string(h)] = {{"chapter_name", "ตอน"}};
            lessonMap["L" + std::to_string(l)] = {{"lesson_name", "บท"}, {"list_chapter", chapterMap}};
        }
        Json course = {{"course_id", id}, {"course_name", "Course " + id}, {"list_lesson_chapter", lessonMap}};
        // Leaving the key out altogether, rather than setting it to null or 0, is what the test
        // for a missing index relies on.
        if (withIndex)
            course["course_index"] = c;
        data[id] = course;
    }
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", "std-1001"},
              {"login_token", "|token-1|"},
              {"relation_to_course", relation},
              {"list_course_lesson_chapter", data}}}};
}

// The start time is passed in so that tests can place a record relative to the virtual clock
// instead of the real date.
Json record(const std::string &courseId, const QDateTime &start)
{
    return {{"course_id", courseId},
            {"lesson_id", "L1"},
            {"chapter_id", "CH11"},
            {"start_datetime", json::str(start.toString("yyyy-MM-dd HH:mm:ss"))}};
}

// The course id is echoed from the request, so one function can answer a whole batch in whatever
// order it arrives. It serves both as a handler and for releasing held requests.
TestReply recordReply(const TestRequest &request)
{
    const std::string courseId = request.field("course_id").toStdString();
    return TestReply::json({{"AppMessage", "Done!"}, {"Data", {{"course_id", courseId}, {"chapter_id", "CH11"}}}});
}

// A keychain that answers each read a moment later (in virtual time), so a logout can land
// between the reads of a pass.
class SlowReadStore final : public SecureStore
{
public:
    // This is virtual time: a read stays pending until the test advances the clock by this much,
    // so the test decides what happens in between.
    static constexpr qint64 kDelayMs = 10;

    SlowReadStore(SecureStore &inner, Clock &clock)
        : m_inner(inner)
        , m_clock(clock)
    { }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The value is fetched before the wait, so a removal during the delay does not change what
        // this read returns. The key is taken by value because a coroutine parameter passed by
        // reference could dangle while it is suspended.
        std::optional<QString> value = co_await m_inner.read(key);
        co_await m_clock.sleep(kDelayMs);
        co_return value;
    }
    // Writes and removals are passed on without the delay, so only reads need the clock to move.
    QCoro::Task<> write(QString key, QString value) override { return m_inner.write(key, value); }
    QCoro::Task<> remove(QString key) override { return m_inner.remove(key); }
    QCoro::Task<> removeAll() override { return m_inner.removeAll(); }

private:
    // Both are borrowed, so the wrapped store and the clock must outlive this object and any read
    // still pending in it.
    SecureStore &m_inner;
    Clock &m_clock;
};

struct Fixture : SessionFixture
{
    // Caches stay unattached by default, so setting the user data does not start a refresh and the
    // request counts come only from what a test starts itself.
    explicit Fixture(bool attachCaches = false)
        : SessionFixture({}, attachCaches)
    { }

    void login(const Json &reply)
    {
        // Credentials go into the store before the user data is set: with attached caches the next
        // line starts a refresh that reads them. They are the same values that loginReply() puts
        // into its reply.
        await(storage.saveSession("std-1001", "|token-1|"));
        appManager.setUserData(UserData::fromApiResponse(reply));
    }
};
} // namespace

class TestLastPlayCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validityIsFiveMinutes()
    {
        Fixture f;
        LogCapture log;
        f.lastPlayCache.saveToCache("C1", record("C1", f.clock.now()));
        QVERIFY(log.has("[LastPlay] 💾 Cached data for C1"));
        // That is 299 seconds. The age is logged in whole minutes, so it still reads 4m.
        f.clock.advance(4 * 60 * 1000 + 59 * 1000);
        QVERIFY(f.lastPlayCache.getCachedLastPlay("C1"));
        QVERIFY(log.has("[LastPlay] 📦 Cache hit for C1 (age: 4m)"));
        // One more second makes exactly 300, which already counts as expired: the limit itself is
        // outside the valid range.
        f.clock.advance(1000);
        QVERIFY(!f.lastPlayCache.getCachedLastPlay("C1"));
        QVERIFY(log.has("[LastPlay] ⏰ Cache expired for C1 (age: 5m)"));
        // The lookup that found the entry expired also removed it.
        QCOMPARE(f.lastPlayCache.size(), 0);
    }

    void passRunsInBatchesOfThreeAndNotifiesOnce()
    {
        Fixture f;
        f.login(loginReply(7));
        // Held replies keep a batch open, so the number of held requests shows how many run at the
        // same time.
        f.server.replyWith(TestReply::hold());
        QStringList calls;
        f.lastPlayCache.addUpdateListener([&] { calls << "first"; });
        // The broken listener sits between two good ones: its exception must neither keep the
        // third from being called nor break off the pass.
        f.lastPlayCache.addUpdateListener([&] { throw std::runtime_error("listener broke"); });
        f.lastPlayCache.addUpdateListener([&] { calls << "third"; });
        LogCapture log;

        auto pass = start(f.lastPlayCache.updateAllCoursesInBackground());
        QList<int> batches;
        // Seven courses make batches of 3, 3 and 1. Releasing a batch empties the held list, so
        // the next count covers the new batch alone.
        for (int expected : {3, 3, 1}) {
            QVERIFY2(waitUntil([&] { return f.server.heldCount() == expected; }),
                     qPrintable(
                         QStringLiteral("held %1 requests %2").arg(f.server.heldCount()).arg(f.server.requestCount())));
            QTest::qWait(30); // nothing more may start while the batch is pending
            QCOMPARE(f.server.heldCount(), expected);
            batches << f.server.heldCount();
            // Listeners hear nothing until the last batch is done; a call per batch would show up
            // here.
            QVERIFY(calls.isEmpty());
            f.server.releaseHeld(recordReply);
        }
        QVERIFY(waitUntil([&] { return pass.done(); }));
        QCOMPARE(batches, (QList<int>{3, 3, 1}));
        QCOMPARE(f.server.requestCount(), 7);
        QCOMPARE(calls, (QStringList{"first", "third"}));
        QVERIFY(log.has("[LastPlay] Error notifying listener: listener broke"));
        QVERIFY(log.has("[LastPlay] ✅ Background update completed for 7 courses"));
        // C7 is the single course of the last batch, so finding it shows that the incomplete batch
        // was stored too.
        QVERIFY(f.lastPlayCache.getCachedLastPlay("C7"));
        QVERIFY(!f.lastPlayCache.isUpdating());
        QVERIFY(log.lineWithSecret({"|token-1|"}).isEmpty());
    }

    void missingCourseIndexIsSentAsOne()
    {
        Fixture f;
        // The last argument leaves course_index out of the reply.
        f.login(loginReply(1, 1, 1, false));
        f.server.setHandler(recordReply);
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QCOMPARE(f.server.requests().first().field("course_index"), QStringLiteral("1"));
    }

    void passNeedsUserAndCredentials()
    {
        Fixture f;
        LogCapture log;
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QVERIFY(log.has("[LastPlay] ❌ No user data for background update"));

        // The user data is set directly, without login(), so the store still holds no credentials
        // and the pass gets one check further than before.
        f.appManager.setUserData(UserData::fromApiResponse(loginReply(2)));
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QVERIFY(log.has("[LastPlay] ❌ Missing credentials for background update"));
        QCOMPARE(f.server.requestCount(), 0);
        // Both early exits must leave the flag cleared, or the cache would look busy with no pass
        // running.
        QVERIFY(!f.lastPlayCache.isUpdating());
    }

    void recordDroppedDuringTheCredentialReadsEndsThePass()
    {
        Fixture f; // this cache is not attached: the logout only drops the record
        f.login(loginReply(2));
        f.server.setHandler(recordReply);
        // A second cache is built on the slow store, while the API, the app manager and the clock
        // are those of the fixture. Logging out through the fixture therefore takes the record
        // away from the pass under test.
        SlowReadStore slow(f.store, f.clock);
        SecureStorageService slowSecure(slow, f.clock);
        LastPlayCache cache(f.lastPlayApi, slowSecure, f.appManager, f.clock);
        LogCapture log;
        auto pass = start(cache.updateAllCoursesInBackground());
        f.clock.advance(SlowReadStore::kDelayMs); // the student id is in, the token is on its way
        QVERIFY(!pass.done());
        // The record was there when the pass began and is gone before the second read returns. The
        // pass has to look at it again after the reads, or it would go on with data that no longer
        // exists.
        await(f.appManager.logout());
        QVERIFY(!f.appManager.userData());
        // The second delay ends the token read; from here the pass should stop without sending a
        // request.
        f.clock.advance(SlowReadStore::kDelayMs);
        QVERIFY(waitUntil([&] { return pass.done(); }));
        QVERIFY(log.has("[LastPlay] ❌ No user data for background update"));
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(!cache.isUpdating());
    }

    void failedRequestKeepsTheOldEntry()
    {
        Fixture f;
        f.login(loginReply(1));
        f.lastPlayCache.saveToCache("C1", record("C1", f.clock.now()));
        // A 503 gives no record, and no record must not be stored over, or delete, the entry that
        // is already there.
        f.server.replyWith(TestReply::text("down", 503, "Service Unavailable"));
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QVERIFY(f.lastPlayCache.getCachedLastPlay("C1"));
    }

    void timerRefreshesEveryThreeMinutesWithoutDuplicates()
    {
        Fixture f;
        f.login(loginReply(1));
        f.server.setHandler(recordReply);
        auto init = start(f.lastPlayCache.initializeAndStartBackgroundRefresh());
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 1 && !f.lastPlayCache.isUpdating(); }));
        f.clock.advance(2000);
        QVERIFY(waitUntil([&] { return init.done(); }));
        f.lastPlayCache.startBackgroundUpdates(); // a second start replaces the timer
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 2 && !f.lastPlayCache.isUpdating(); }));
        // One interval may add one request, from 2 to 3. A surviving first timer would be due at
        // about the same time.
        f.clock.advance(LastPlayCache::kRefreshIntervalMs);
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 3 && !f.lastPlayCache.isUpdating(); }));
        // Real time is spent here so that a surplus request could still reach the server before
        // the count is checked.
        QTest::qWait(30);
        QCOMPARE(f.server.requestCount(), 3);
    }

    void aReplacedTimerIsStoppedAtOnce()
    {
        Fixture f; // no student: the passes end at once and start no timer of their own
        f.lastPlayCache.startBackgroundUpdates();
        // This is the baseline with one start in effect; a leftover timer would make the later
        // count one higher.
        const int timers = f.clock.activeTimerCount();
        // No event loop runs in between, so a released but running timer would still be due.
        f.lastPlayCache.startBackgroundUpdates();
        QCOMPARE(f.clock.activeTimerCount(), timers);
    }

    void recentCourses()
    {
        Fixture f;
        const QDateTime now = f.clock.now();
        // Entries are saved out of order and on both sides of the limit: 30 days is still recent,
        // 31 is not.
        f.lastPlayCache.saveToCache("thirty", record("thirty", now.addDays(-30)));
        f.lastPlayCache.saveToCache("thirty-one", record("thirty-one", now.addDays(-31)));
        f.lastPlayCache.saveToCache("today", record("today", now.addSecs(-3600)));
        // Without a start time the finish time is used, and the ISO form with a T between date and
        // time is accepted as well.
        f.lastPlayCache.saveToCache(
            "finish-only",
            {{"course_id", "finish-only"}, {"finish_datetime", json::str(now.addDays(-2).toString(Qt::ISODate))}});
        f.lastPlayCache.saveToCache("no-date", {{"course_id", "no-date"}});
        // A date that cannot be read costs only this entry: it is logged and left out, and the
        // other courses are still listed.
        f.lastPlayCache.saveToCache("bad-date", {{"course_id", "bad-date"}, {"start_datetime", "yesterday"}});
        LogCapture log;
        const Json recent = f.lastPlayCache.getRecentCoursesFromCache();
        QStringList ids;
        for (const Json &entry : recent)
            ids << json::text(entry["course_id"]);
        // The result runs from newest to oldest: one hour, two days, thirty days.
        QCOMPARE(ids, (QStringList{"today", "finish-only", "thirty"}));
        QCOMPARE(recent[2]["days_since_last_play"].get<int>(), 30);
        // The original record is nested unchanged under last_play_data, beside the computed number
        // of days.
        QVERIFY(recent[0]["last_play_data"] == record("today", now.addSecs(-3600)));
        QVERIFY(log.hasPrefix("[LastPlay] ❌ Error processing cached data for bad-date: "));
        QVERIFY(log.has("[LastPlay] 📊 Found 3 recent courses from cache (within 30 days)"));
    }
};

// Entries are keyed by course and chapter id, as in C1_CH23. Refreshes ask the server once per
// course and spread the answer over that course's chapters.
class TestResumeCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneRequestPerCourseAndACopyPerChapter()
    {
        Fixture f;
        f.login(loginReply(2, 2, 3));
        f.server.setHandler(recordReply);
        LogCapture log;
        // The log line shows that the client has handled a reply. The server's own count rises
        // earlier, while the reply is still on its way, so it is no sign that the pause has been
        // reached.
        auto replies = [&] { return log.count("[LastPlay] ✅ Last play data retrieved:"); };
        auto refresh = start(f.resumeCache.loadAllResumeData());
        QVERIFY(waitUntil([&] { return replies() == 1; }));
        // 99 ms must not release the second request, and 1 ms more must.
        f.clock.advance(99);
        QTest::qWait(30);
        QCOMPARE(f.server.requestCount(), 1); // 100 ms between requests
        f.clock.advance(1);
        QVERIFY(waitUntil([&] { return replies() == 2; }));
        f.clock.advance(100);
        QVERIFY(waitUntil([&] { return refresh.done(); }));

        const Json &cache = f.resumeCache.cache();
        // 2 courses with 2 lessons of 3 chapters give 12 entries from just 2 requests.
        QCOMPARE(int(cache.size()), 12);
        const Json &entry = cache["C1_CH23"];
        QCOMPARE(json::text(entry["course_id"]), QStringLiteral("C1"));
        QCOMPARE(json::text(entry["source"]), QStringLiteral("api"));
        QVERIFY(datetime::parse(json::text(entry["last_updated"])));
        // The stored text is parsed and compared as JSON, so the formatting and key order of the
        // text do not matter.
        const auto stored = json::parseObject(f.preferences.value(ResumeCacheManager::kStorageKey)->toUtf8());
        QVERIFY(stored && *stored == cache);
    }

    void savedLocallyEntriesSurviveARefresh()
    {
        Fixture f;
        f.login(loginReply(1, 1, 1));
        // X_1 belongs to no course in the login reply, so no answer can refresh it; a refresh must
        // carry it over instead of rebuilding the cache without it.
        const Json kept = {{"course_id", "X"}, {"saved_locally", true}, {"last_updated", "2030-01-01T00:00:00.000"}};
        // A local entry dated 2099 is later than the refresh and has to win; the one dated 2000 is
        // earlier and has to give way to the server's entry.
        const Json newer = {{"course_id", "C1"}, {"saved_locally", true}, {"last_updated", "2099-01-01T00:00:00.000"}};
        const Json older = {{"course_id", "C1"}, {"saved_locally", true}, {"last_updated", "2000-01-01T00:00:00.000"}};
        for (const Json &local : {newer, older}) {
            // Storage is rewritten and loaded again in each round, so the second round starts from
            // the older entry and not from the result of the first.
            f.preferences.setValue(ResumeCacheManager::kStorageKey, json::dump({{"X_1", kept}, {"C1_CH11", local}}));
            await(f.resumeCache.loadCacheFromStorage());
            f.server.setHandler(recordReply);
            // A new capture per round keeps the reply line of the first round from satisfying the
            // wait of the second.
            LogCapture log;
            auto refresh = start(f.resumeCache.loadAllResumeData());
            QVERIFY(waitUntil([&] { return log.has("[LastPlay] ✅ Last play data retrieved:"); }));
            f.clock.advance(100);
            QVERIFY(waitUntil([&] { return refresh.done(); }));
            QVERIFY(f.resumeCache.cache()["X_1"] == kept);
            if (&local == &newer || local == newer)
                QVERIFY(f.resumeCache.cache()["C1_CH11"] == newer);
            else
                QCOMPARE(json::text(f.resumeCache.cache()["C1_CH11"]["source"]), QStringLiteral("api"));
            f.server.clearRequests();
        }
    }

    void aMalformedCourseIsSkipped_data()
    {
        QTest::addColumn<QString>("lesson"); // empty: the course's whole "list_lesson_chapter"
        QTest::addColumn<QString>("value");  // JSON put there
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("entries");
        const QStringList others{"C2_CH11", "C2_CH21"};
        const QStringList withSecondLesson{"C1_CH21", "C2_CH11", "C2_CH21"};
        // With the whole lesson map unusable, C1 has no chapter to store for and is not asked
        // about at all: one request, and entries for C2 alone.
        QTest::newRow("lessons null") << ""
                                      << "null" << 1 << others;
        QTest::newRow("lessons a list") << ""
                                        << "[1,2]" << 1 << others;
        QTest::newRow("lessons a text") << ""
                                        << R"("L1")" << 1 << others;
        // Here just lesson L1 is broken. L2 still gives C1 a chapter, so both courses are
        // requested and C1_CH21 is kept.
        QTest::newRow("chapters null") << "L1"
                                       << "null" << 2 << withSecondLesson;
        QTest::newRow("chapters a list") << "L1"
                                         << R"(["CH11"])" << 2 << withSecondLesson;
    }
    void aMalformedCourseIsSkipped()
    {
        QFETCH(QString, lesson);
        QFETCH(QString, value);
        QFETCH(int, requests);
        QFETCH(QStringList, entries);
        Fixture f;
        Json reply = loginReply(2, 2, 1);
        // This is a reference into the reply, so the damage below has to be done before login()
        // passes the reply on.
        Json &lessons = reply["Data"]["list_course_lesson_chapter"]["C1"]["list_lesson_chapter"];
        const Json bad = *json::parse(value.toUtf8());
        if (lesson.isEmpty())
            lessons = bad;
        else
            lessons[json::str(lesson)]["list_chapter"] = bad;
        f.login(reply);
        f.server.setHandler(recordReply);
        LogCapture log;
        auto refresh = start(f.resumeCache.loadAllResumeData());
        // Each round waits for one reply and then lets the pause run out, which allows the next
        // request to start or the refresh to end.
        for (int i = 1; i <= requests; ++i) {
            QVERIFY(waitUntil([&] { return log.count("[LastPlay] ✅ Last play data retrieved:") == i; }));
            f.clock.advance(ResumeCacheManager::kRequestPauseMs);
        }
        QVERIFY(waitUntil([&] { return refresh.done(); }));
        QStringList keys;
        for (auto it = f.resumeCache.cache().begin(); it != f.resumeCache.cache().end(); ++it)
            keys << json::qstr(it.key());
        // The expected lists are written in sorted order, so the keys are sorted to match.
        keys.sort();
        QCOMPARE(keys, entries);
        QCOMPARE(f.server.requestCount(), requests);
        const auto stored = f.preferences.value(ResumeCacheManager::kStorageKey);
        QVERIFY(stored && json::parseObject(stored->toUtf8()) == f.resumeCache.cache());
    }

    void persistedTextIsReadLeniently_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("entries");
        // Text that is empty, broken or not an object gives an empty cache instead of an error.
        // "[1,2]" is valid JSON but has no keys to use.
        QTest::newRow("empty text") << "" << 0;
        QTest::newRow("not json") << "{oops" << 0;
        QTest::newRow("a list") << "[1,2]" << 0;
        QTest::newRow("one entry") << R"({"C1_CH1":{"course_id":"C1"}})" << 1;
    }
    void persistedTextIsReadLeniently()
    {
        QFETCH(QString, stored);
        QFETCH(int, entries);
        Fixture f;
        f.preferences.setValue(ResumeCacheManager::kStorageKey, stored);
        await(f.resumeCache.loadCacheFromStorage());
        QCOMPARE(int(f.resumeCache.cache().size()), entries);
    }

    void saveFailureIsLogged()
    {
        Fixture f;
        f.preferences.setFailWrites(true);
        LogCapture log;
        // The await has to return normally: a refused write is reported in the log and not passed
        // on to the caller.
        await(f.resumeCache.saveCacheToStorage());
        QVERIFY(log.has(
            "[ERROR] ResumeCacheManager: Failed to save cache to storage: preferences store refused the write"));
    }

    void syncRunsEveryTwoMinutesUntilStopped()
    {
        // With the caches attached, setting the user data below is enough to start the sync.
        Fixture f(true);
        f.server.setHandler(recordReply);
        await(f.storage.saveSession("std-1001", "|token-1|"));
        f.appManager.setUserData(UserData::fromApiResponse(loginReply(1)));
        QVERIFY(f.resumeCache.isRunning());
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 1; }));
        // This ends the pause of the first refresh. Together with the next step the clock has
        // moved exactly one interval since the start.
        f.clock.advance(100);
        f.clock.advance(ResumeCacheManager::kSyncIntervalMs - 100);
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 2; }));
        f.clock.advance(100);
        LogCapture log;
        // Restarting runs a refresh at once, without waiting for the interval, which gives the
        // third request.
        f.resumeCache.restartBackgroundSync();
        QVERIFY(log.has("[DEBUG] ResumeCacheManager: 🔄 Restarting background sync after login..."));
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 3; }));
        f.clock.advance(100);
        f.resumeCache.stopBackgroundSync();
        // Ten intervals pass after the stop; a timer still alive would have sent further requests.
        f.clock.advance(10 * ResumeCacheManager::kSyncIntervalMs);
        QTest::qWait(30);
        QCOMPARE(f.server.requestCount(), 3);
    }
};

// The usual QTest main macro runs a single test class, so two classes need a main of their own.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        // The block destroys the first test object before the second one is created.
        TestLastPlayCache t;
        // qExec returns 0 on success, and the results are combined with OR, so a failure in the
        // first class is not lost when the second one passes.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestResumeCache t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_last_play_cache.moc"
