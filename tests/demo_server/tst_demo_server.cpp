// The demo server as the client meets it: a real process on 127.0.0.1 over verified TLS,
// with media made by scripts/make-demo-media.

#include "core/FormEncoding.h"
#include "core/Json.h"
#include "protocol/ApiEncoder.h"
#include "support/DemoServerProcess.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace varnelo;

namespace {

// What finish() makes of one HTTP exchange, held by value so that it outlives the QNetworkReply it
// was read from. Tests that want to see a bad body check json.is_object() first and print the raw
// body when that fails.
struct Reply
{
    // Stays 0 when no HTTP answer came, for example after a failed TLS handshake, so it can't pass
    // for one of the codes the tests compare with.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    Json json; // null unless the body is JSON
};

// One login as later requests need it. The data is a copy, so a Session stays usable after its
// reply is gone and after a newer login has ended it on the server; several tests keep such an
// ended session on purpose.
struct Session
{
    QString studentId;
    QString token;
    Json data; // the login reply's "Data"
};

// A missing key gives a null QString, which compares equal to an empty one. Tests use this to say
// "no AppProcess" by comparing with an empty string, so where the difference between absent and
// empty matters, contains() is checked as well.
QString text(const Json &object, const char *key)
{
    const Json *v = json::find(object, key);
    return v ? json::text(*v) : QString();
}

enum class Kind { Active, Expired, Spent, Buffet };

// The first course of a kind in a login record ("Active": metered, with time left).
QString findCourse(const Json &data, Kind kind)
{
    // The order of the cases settles overlaps: expired wins over spent, so a course with both
    // flags counts as Expired and not as Spent. Buffet looks at expiry alone and ignores the spent
    // flag.
    for (const auto &[id, course] : data["list_course_lesson_chapter"].items()) {
        const bool expired = json::flag(course["expiration_already"]);
        const bool spent = json::flag(course["timesup_already"]);
        // No field of the record that is read here marks such a course; it is told by a word in
        // its name. Renaming the demo courses would therefore make this lookup come back empty.
        const bool buffet = json::qstr(course["course_name"].get<std::string>()).contains(QStringLiteral("บุฟเฟ่ต์"));
        // Active asks for more than 600 left, so 601 matches and 600 does not. The margin keeps a
        // test that spends some quota from using up the course under it.
        const bool match = kind == Kind::Expired ? expired
                           : kind == Kind::Spent ? spent && !expired
                           : kind == Kind::Buffet
                               ? buffet && !expired
                               : !expired && !spent && !buffet && course["course_play_left"].get<qint64>() > 600;
        if (match)
            return json::qstr(id);
    }
    // An empty id means no match. Callers that depend on the course check for it before they build
    // a request from it.
    return {};
}

// The first lesson and chapter with a video address.
std::pair<QString, QString> firstChapter(const Json &course)
{
    // Both loops stop at the first chapter with a non-empty address, so the two ids belong
    // together and can be sent as a pair in an event form.
    for (const auto &[lessonId, lesson] : course["list_lesson_chapter"].items()) {
        // Lessons may come without a chapter list, and such a lesson is passed over.
        if (!lesson.contains("list_chapter"))
            continue;
        for (const auto &[chapterId, chapter] : lesson["list_chapter"].items())
            if (!chapter["chapter_video_path"].get<std::string>().empty())
                return {json::qstr(lessonId), json::qstr(chapterId)};
    }
    // Two empty ids mean that the course has nothing to play. eventForm() then leaves both fields
    // out instead of sending them empty.
    return {};
}

// Finds a course's status record in a sync reply, or gives null when "Data" is no array or lacks
// the course. The pointer leads into the reply, so it is good only while that reply lives; a
// caller that passes a temporary must copy the record within the same expression.
const Json *statusOf(const Json &reply, const QString &courseId)
{
    if (!reply.contains("Data") || !reply["Data"].is_array())
        return nullptr;
    for (const Json &rec : reply["Data"])
        if (json::text(rec["course_id"]) == courseId)
            return &rec;
    return nullptr;
}

} // namespace

// malformedRequests() has a data column of this type, and QTest::addColumn and QFETCH need the
// type to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestDemoServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, and Qt Test skips them all if a check fails here. It lays
    // out the media folder first, then starts the one server that all tests share, and last copies
    // what the URL helpers need. Tests therefore see each other's logins and last plays, which is
    // why they log in afresh instead of expecting a clean account.
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        m_media = m_dir.filePath(QStringLiteral("media"));
        const QString made = varnelo::test::DemoServerProcess::makeMedia(m_media);
        // makeMedia() reports by text: empty means that it worked, anything else is the reason and
        // becomes the failure message. start() and restart() are read the same way.
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QFile caFile(m_media + QStringLiteral("/ca.pem"));
        QVERIFY(caFile.open(QIODevice::ReadOnly));
        m_ssl = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities rather than put in their place. With the CA that was
        // made along with the media, the server's certificate can be verified, so no request has
        // to switch verification off.
        m_ssl.addCaCertificates(QSslCertificate::fromData(caFile.readAll(), QSsl::Pem));

        // A stand-in stream: the streams themselves are not needed to test the serving.
        QVERIFY(QDir().mkpath(m_media + QStringLiteral("/hls/test-stream")));
        QFile playlist(m_media + QStringLiteral("/hls/test-stream/index.m3u8"));
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        playlist.write("#EXTM3U\n#EXT-X-ENDLIST\n");
        // Closing writes the buffered text to disk. The copy below reads the file from disk, so
        // without this the variant's playlist could come out empty.
        playlist.close();
        // One variant of it, a folder down, with a segment.
        QVERIFY(QDir().mkpath(m_media + QStringLiteral("/hls/test-stream/720p")));
        QVERIFY(QFile::copy(m_media + QStringLiteral("/hls/test-stream/index.m3u8"),
                            m_media + QStringLiteral("/hls/test-stream/720p/index.m3u8")));
        QFile segment(m_media + QStringLiteral("/hls/test-stream/720p/seg000.ts"));
        QVERIFY(segment.open(QIODevice::WriteOnly));
        // 188 bytes is the size of one MPEG transport stream packet, and the letter G is 0x47, the
        // byte such a packet starts with.
        segment.write(QByteArray(188, 'G'));
        segment.close();
        // A link that leads from the documents to the server key must not serve it, nor one
        // from a stream's variant.
        QVERIFY(QFile::link(m_media + QStringLiteral("/server.key"),
                            m_media + QStringLiteral("/documents/print/leak.pdf")));
        // The link has the extension of a segment and lies in a folder that is served, so its name
        // alone gives no cause to refuse it; the table of paths expects a 404 all the same.
        QVERIFY(QFile::link(m_media + QStringLiteral("/server.key"),
                            m_media + QStringLiteral("/hls/test-stream/720p/leak.ts")));

        const QString error = m_server.start(test::demoServerPath(), m_media, m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Settings, origins and ports are copied once and not read again. The restart test goes on
        // using these copies, so it also relies on the restarted server keeping its ports and path
        // tokens.
        m_settings = m_server.settings();
        m_base = m_server.apiOrigin();
        m_files = m_server.fileOrigin();
        m_apiPort = m_server.apiPort();
        m_filePort = m_server.filePort();
        // The encoded version is used twice in a request, as the last part of the endpoint's URL
        // and as the app_version field. The two must agree: malformedRequests() changes the field
        // alone and expects a 400.
        m_version = ApiEncoder::hexStringWithLittleEncode(QStringLiteral("windows|1.7"));
    }

    // Runs after each test function and each data row, so the log is printed next to the row that
    // failed. Only the last 4000 bytes are shown, to keep a long run readable.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning().noquote() << "server log:\n" << QString::fromUtf8(m_server.log().right(4000));
    }

    void cleanupTestCase() { m_server.stop(); }

    void loginSucceeds_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("demo") << "demo";
        QTest::newRow("second account") << "demo2";
        QTest::newRow("1,000 courses") << "demo1000";
        QTest::newRow("big login reply") << "demobig";
    }
    void loginSucceeds()
    {
        QFETCH(QString, user);
        // Uses postLogin() and not loginReply(), so this test has to add the token to m_tokens
        // itself.
        const Reply r = postLogin(user, QStringLiteral("demo1234"));
        QCOMPARE(r.status, 200);
        QVERIFY2(r.json.is_object(), r.body.constData());
        QCOMPARE(text(r.json, "AppMessage"), QStringLiteral("Login Success"));
        QCOMPARE(text(r.json, "ToastType"), QStringLiteral("success"));
        QCOMPARE(r.json["sync_seconds_for_standby"].get<int>(), 180);
        QCOMPARE(r.json["sync_seconds_for_video"].get<int>(), 15);
        QVERIFY(r.json["speed_rate_steps"].is_object());
        const Json &data = r.json["Data"];
        QVERIFY(text(data, "student_id").startsWith(QStringLiteral("std-")));
        // A token is 42 characters long: a bar, 40 letters or digits, and a bar.
        // documentLinkReply() and logShowsNoSecrets() cut the bars off by position, so a change of
        // this shape has to be carried over to both.
        static const QRegularExpression tokenShape(QStringLiteral("^\\|[A-Za-z0-9]{40}\\|$"));
        QVERIFY(tokenShape.match(text(data, "login_token")).hasMatch());
        // Kept for logShowsNoSecrets(), which searches the server's log for the tokens collected
        // during the run.
        m_tokens << text(data, "login_token");
        QVERIFY(data["relation_to_course"].is_array() && !data["relation_to_course"].empty());
        // relation_to_course is a list of ids and the records stand in a separate object. An id
        // without a record would leave the client with a course it can't show, so each one is
        // looked up.
        for (const Json &id : data["relation_to_course"]) {
            const Json *course = json::find(data["list_course_lesson_chapter"], id.get<std::string>().c_str());
            QVERIFY2(course && (*course)["list_lesson_chapter"].is_object(), id.dump().c_str());
            QVERIFY((*course)["course_index"].is_number_integer());
            for (const auto &[lessonId, lesson] : (*course)["list_lesson_chapter"].items())
                if (lesson.contains("list_chapter"))
                    for (const auto &[chapterId, chapter] : lesson["list_chapter"].items()) {
                        const QString path = text(chapter, "chapter_video_path");
                        // A chapter may have no video, but an address that is given must lead to
                        // the API origin under /media/hls/, not to the origin that serves the
                        // documents.
                        QVERIFY2(path.isEmpty() || path.startsWith(m_base + QStringLiteral("/media/hls/")),
                                 qPrintable(path));
                    }
        }
    }

    // The account for trying the client against a hostile service: its replies carry markup,
    // numbers out of range and video addresses with credentials, in login and sync replies.
    void hostileAccountSendsHostileReplies()
    {
        const Reply login = loginReply(QStringLiteral("demohostile"));
        // The value is a valid count of seconds that grows too large once turned into
        // milliseconds: 4294968000 is 704 more than 2^32, so a 32-bit product would wrap to 704.
        // It is read as 64 bits here for the same care.
        QCOMPARE(login.json["sync_seconds_for_video"].get<qint64>(), 4294968);
        const Json &data = login.json["Data"];
        // Built by hand because loginAs() keeps only the Session, while this test also checks a
        // field outside "Data". Logging in a second time would end this session.
        const Session s{text(data, "student_id"), text(data, "login_token"), data};
        QVERIFY(text(data, "student_firstname").contains(QStringLiteral("<img src=\"http://")));
        const Json &physics = data["list_course_lesson_chapter"]["PHY-M4-BASIC"];
        QVERIFY(text(physics, "course_name").contains(QStringLiteral("<h1>")));
        // 1e308 is a finite double but far beyond any 64-bit integer, so it is read as a double;
        // asking for an integer would not give a meaningful number to compare.
        QCOMPARE(physics["course_play_left"].get<double>(), 1e308);
        // Below the range of a 32-bit int, which ends at -2147483648, so the comparison is made in
        // 64 bits.
        QCOMPARE(data["list_course_lesson_chapter"]["CHEM-M4-INT"]["expiration_day_left"].get<qint64>(), -99999999999);
        const QString video =
            text(physics["list_lesson_chapter"]["L0102"]["list_chapter"]["C0201"], "chapter_video_path");
        // userInfo() gives the part before the @ as name:password. The path checked next is an
        // ordinary stream address, so the credentials are the only odd thing about this URL.
        QCOMPARE(QUrl(video).userInfo(), QStringLiteral("student:s3cret-in-address"));
        QCOMPARE(QUrl(video).path(), QStringLiteral("/media/hls/chapter-a/index.m3u8"));

        const Reply sync = post(syncUrl(), eventForm(s, QStringLiteral("PHY-M4-BASIC"), QStringLiteral("SYNC")));
        QCOMPARE(sync.status, 200);
        QCOMPARE(text(sync.json, "AppMessage"), QStringLiteral("Done!"));
        QCOMPARE(sync.json["sync_seconds_for_video"].get<qint64>(), 4294968);
        // The sync reply must repeat the extreme numbers of the login reply, since a client reads
        // them from both places.
        QCOMPARE(sync.json["Data"][0]["course_play_left"].get<double>(), 1e308);
        QCOMPARE(text(sync.json["Data"][0], "student_account_encrypted_2_password"), s.token);
    }

    // Other tests pick their courses from this account by kind. Checking here that the kinds exist
    // gives a plain failure in one place when the demo data changes.
    void demoAccountHoldsEveryKindOfCourse()
    {
        const Json data = loginAs(QStringLiteral("demo")).data;
        QVERIFY(data["relation_to_course"].size() >= 8);
        QVERIFY(!findCourse(data, Kind::Expired).isEmpty());
        QVERIFY(!findCourse(data, Kind::Spent).isEmpty());
        QVERIFY(!findCourse(data, Kind::Buffet).isEmpty());
    }

    // The accounts that let a user feel the course list's and the login's figures.
    void largeAccountsHaveTheirShape_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("courses");
        QTest::addColumn<int>("lessons");  // of every course; 0: any number
        QTest::addColumn<int>("chapters"); // of every lesson; 0: any number
        QTest::addColumn<int>("minReplyMB");
        // A 0 in the lessons or chapters column switches that check off. This account is about the
        // number of courses, so the size of each one is left open.
        QTest::newRow("1,000 courses") << "demo1000" << 1000 << 0 << 0 << 1;
        // 200 × 25 × 8 makes 40,000 chapters, which is where the size of the reply comes from.
        QTest::newRow("200 courses × 25 lessons × 8 chapters") << "demobig" << 200 << 25 << 8 << 7;
    }
    void largeAccountsHaveTheirShape()
    {
        QFETCH(QString, user);
        QFETCH(int, courses);
        QFETCH(int, lessons);
        QFETCH(int, chapters);
        QFETCH(int, minReplyMB);
        const Reply r = loginReply(user);
        QCOMPARE(r.status, 200);
        // The column counts units of 1024 × 1024 bytes, so 7 asks for at least 7340032 bytes. On
        // failure the message shows the real size.
        QVERIFY2(r.body.size() >= minReplyMB * 1024 * 1024, qPrintable(QString::number(r.body.size())));
        const Json &data = r.json["Data"];
        QCOMPARE(int(data["relation_to_course"].size()), courses);
        QCOMPARE(int(data["list_course_lesson_chapter"].size()), courses);
        int index = 0;
        for (const Json &id : data["relation_to_course"]) {
            const Json &course = data["list_course_lesson_chapter"][id.get<std::string>()];
            // course_index counts from 1 in the order of relation_to_course, without gaps: the
            // first id must carry 1 and, for 1,000 courses, the last one 1000.
            QCOMPARE(course["course_index"].get<int>(), ++index);
            if (lessons)
                QCOMPARE(int(course["list_lesson_chapter"].size()), lessons);
            for (const auto &[lessonId, lesson] : course["list_lesson_chapter"].items())
                if (chapters)
                    QCOMPARE(int(lesson["list_chapter"].size()), chapters);
        }
        // A student sees a recent course and can watch it, and finds every kind of course.
        const Session s{text(data, "student_id"), text(data, "login_token"), data};
        const QString active = findCourse(data, Kind::Active);
        QVERIFY(!active.isEmpty());
        const auto [lessonId, chapterId] = firstChapter(data["list_course_lesson_chapter"][active.toStdString()]);
        QVERIFY(!chapterId.isEmpty());
        // Asks for the first course in the list. A course that was never watched answers with an
        // empty object, so the check for chapter_id shows that this one has a recorded play.
        const Reply recent =
            post(lastPlayUrl(), eventForm(s, json::text(data["relation_to_course"][0]), QStringLiteral("LAST_PLAY")));
        QCOMPARE(recent.status, 200);
        QVERIFY2(recent.json["Data"].is_object() && recent.json["Data"].contains("chapter_id"),
                 recent.body.constData());
        if (user == QLatin1String("demo1000")) {
            QVERIFY(!findCourse(data, Kind::Expired).isEmpty());
            QVERIFY(!findCourse(data, Kind::Spent).isEmpty());
            QVERIFY(!findCourse(data, Kind::Buffet).isEmpty());
        }
    }

    // The rows differ from a good login in a single point each: a longer password, the same
    // password in capitals, and a name that has no account. They share one set of expectations, so
    // an unknown name is refused in the same form as a wrong password.
    void loginRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "demo"
                                        << "demo12345";
        QTest::newRow("password case") << "demo"
                                       << "DEMO1234";
        QTest::newRow("unknown user") << "nobody"
                                      << "demo1234";
    }
    void loginRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        const Reply r = postLogin(user, password);
        // A refusal comes with status 200, like a success. The client has to go by the message,
        // which is why the body is examined so closely.
        QCOMPARE(r.status, 200);
        QVERIFY2(r.json.is_object(), r.body.constData());
        QCOMPARE(text(r.json, "AppMessage"), QStringLiteral("Login failed"));
        QCOMPARE(text(r.json, "ToastType"), QStringLiteral("error"));
        QVERIFY(!text(r.json, "ToastMessage").isEmpty());
        verifyNothingLooksLikeASuccess(r);
    }

    void loginWithoutPasswordIsABadRequest()
    {
        // std::nullopt leaves the password field out altogether. That is a malformed request with
        // status 400, unlike a wrong password, which is a well-formed one with status 200.
        const Reply r = postLogin(QStringLiteral("demo"), std::nullopt);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.json.is_object(), r.body.constData());
        verifyNothingLooksLikeASuccess(r);
    }

    void unknownPathTokenIsNotFound()
    {
        QString token;
        // 64 random letters, so the path can't match a configured token by anything but an absurd
        // chance. The version and the whole form are valid, which leaves the path token as the
        // sole cause of the 404.
        for (int i = 0; i < 64; ++i)
            token += QChar(u'a' + QRandomGenerator::global()->bounded(26));
        const Reply r = post(m_base + QLatin1Char('/') + token + QLatin1Char('/') + m_version,
                             {{QStringLiteral("user_loginname"), QStringLiteral("demo")},
                              {QStringLiteral("user_password"), QStringLiteral("demo1234")},
                              {QStringLiteral("app_version"), m_version},
                              {QStringLiteral("device_info"), deviceInfo(0)}});
        QCOMPARE(r.status, 404);
    }

    void secondLoginLogsOutFirstDevice()
    {
        const Session first = loginAs(QStringLiteral("demo"));
        const Reply second = loginReply(QStringLiteral("demo"));
        const QString newToken = text(second.json["Data"], "login_token");
        QVERIFY(!newToken.isEmpty() && newToken != first.token);
        // A login that replaces a live session carries LOGOUT in its own reply although it
        // succeeded and brought a new token. LOGOUT in a login reply thus doesn't mean that the
        // login failed.
        QCOMPARE(text(second.json, "AppProcess"), QStringLiteral("LOGOUT"));
        // The same student with the new token. The student id belongs to the account and is taken
        // from the first login.
        const Session current{first.studentId, newToken, second.json["Data"]};
        const QString courseId = findCourse(current.data, Kind::Active);

        // The old device is told to log out, and learns nothing of the new session.
        const Reply stale = post(syncUrl(), eventForm(first, courseId, QStringLiteral("SYNC")));
        QCOMPARE(stale.status, 200);
        QCOMPARE(text(stale.json, "AppProcess"), QStringLiteral("LOGOUT"));
        QVERIFY(!text(stale.json, "ToastMessage").isEmpty());
        QVERIFY(!stale.body.contains(newToken.toUtf8()));
        const Reply staleLastPlay = post(lastPlayUrl(), eventForm(first, courseId, QStringLiteral("LAST_PLAY")));
        QCOMPARE(text(staleLastPlay.json, "AppProcess"), QStringLiteral("LOGOUT"));
        // The last-play endpoint turns the old device away too, and sends no play record along
        // with the order to log out.
        QVERIFY(staleLastPlay.json["Data"].empty());

        // The new device's SYNC carries its own token in the first course record.
        const Reply ok = post(syncUrl(), eventForm(current, courseId, QStringLiteral("SYNC")));
        QCOMPARE(text(ok.json, "AppMessage"), QStringLiteral("Done!"));
        // The key must be absent, not just empty, for a session that goes on.
        QVERIFY(!ok.json.contains("AppProcess"));
        QVERIFY(!text(ok.json, "ServerClockString").isEmpty());
        QCOMPARE(ok.json["sync_seconds_for_video"].get<int>(), 15);
        QVERIFY(ok.json["Data"].is_array() && !ok.json["Data"].empty());
        QCOMPARE(text(ok.json["Data"][0], "student_account_encrypted_2_password"), newToken);
        const Json *status = statusOf(ok.json, courseId);
        QVERIFY(status);
        QVERIFY((*status)["course_index"].is_number_integer());
        // Flags in status records are numbers, 0 or 1, so this is compared as an int.
        QCOMPARE((*status)["expiration_already"].get<int>(), 0);
    }

    // How quota is spent is the account store's own test, on a clock it moves.
    void playingRecordsLastPlay()
    {
        const Session s = loginAs(QStringLiteral("demo"));
        const QString metered = findCourse(s.data, Kind::Active);
        QVERIFY(!metered.isEmpty());
        const auto [lessonId, chapterId] = firstChapter(s.data["list_course_lesson_chapter"][json::str(metered)]);
        QVERIFY(!chapterId.isEmpty());

        // The replies are dropped on purpose: what counts is the record that LAST_PLAY returns
        // afterwards. The position travels inside device_info, as vdo_current_time.
        auto play = [&](double position) {
            post(syncUrl(), eventForm(s, metered, QStringLiteral("PLAYING"), lessonId, chapterId, position));
        };
        play(5);
        play(7);

        // A heartbeat-style PLAYING (position 0.0) keeps the recorded position.
        play(0);
        const Reply last = post(lastPlayUrl(), eventForm(s, metered, QStringLiteral("LAST_PLAY")));
        QCOMPARE(text(last.json, "AppMessage"), QStringLiteral("Done!"));
        const Json &rec = last.json["Data"];
        QCOMPARE(text(rec, "course_id"), metered);
        QCOMPARE(text(rec, "lesson_id"), lessonId);
        QCOMPARE(text(rec, "chapter_id"), chapterId);
        // The reports were 5, 7 and 0. The 7 replaced the 5, and the 0 that followed must not have
        // replaced the 7.
        QCOMPARE(rec["vdo_second"].get<int>(), 7);
        QCOMPARE(text(rec, "chapter_video_path"),
                 text(s.data["list_course_lesson_chapter"][json::str(metered)]["list_lesson_chapter"]
                            [json::str(lessonId)]["list_chapter"][json::str(chapterId)],
                      "chapter_video_path"));
        // Checks the form alone, as in 2024-01-31 09:05:00. The times themselves depend on when
        // the test runs.
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY(stamp.match(text(rec, "start_datetime")).hasMatch());
        QVERIFY(stamp.match(text(rec, "finish_datetime")).hasMatch());
        // device_info comes back as JSON text inside a JSON string, so it needs a parse of its own
        // before the position in it can be read.
        const auto device = json::parseObject(text(rec, "device_info").toUtf8());
        QVERIFY(device);
        QCOMPARE((*device)["vdo_current_time"].get<double>(), 7.0);
    }

    // The sessions, the quota left and the last plays live in the server's state file: a
    // restart, even a crash, logs nobody out, gives back no quota and loses no report it answered.
    void restartKeepsSessionsQuotaAndLastPlay_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::newRow("killed") << true;
        QTest::newRow("stopped") << false;
    }
    void restartKeepsSessionsQuotaAndLastPlay()
    {
        QFETCH(bool, crash);
        const Session s = loginAs(QStringLiteral("demo"));
        // A second account, because another login as the same user would end the session that has
        // to survive the restart.
        const Session gone = loginAs(QStringLiteral("demo2"));
        QCOMPARE(text(post(syncUrl(), eventForm(gone, QStringLiteral("logout"), QStringLiteral("LOGOUT"))).json,
                      "AppProcess"),
                 QStringLiteral("LOGOUT"));
        const QString metered = findCourse(s.data, Kind::Active);
        QVERIFY(!metered.isEmpty());
        const auto [lessonId, chapterId] = firstChapter(s.data["list_course_lesson_chapter"][json::str(metered)]);
        QVERIFY(!chapterId.isEmpty());

        // Reports until a whole second of quota is spent.
        auto play = [&, lessonId = lessonId, chapterId = chapterId](double position) {
            return post(syncUrl(), eventForm(s, metered, QStringLiteral("PLAYING"), lessonId, chapterId, position));
        };
        // The record is copied in the same expression. The reply is a temporary, and the pointer
        // from statusOf() would dangle after this statement.
        const Json first = *statusOf(play(40).json, metered);
        Json status;
        // Reports are repeated until the quota left is below its value in the first reply; a
        // single one may come too soon to spend a whole second. status is overwritten each time,
        // so it ends as the newest record the server answered with, and that is the state the
        // restart has to bring back.
        QVERIFY(QTest::qWaitFor([&] {
            status = *statusOf(play(41.5).json, metered);
            return status["course_play_left"].get<qint64>() < first["course_play_left"].get<qint64>();
        }));
        const Json lastPlay = post(lastPlayUrl(), eventForm(s, metered, QStringLiteral("LAST_PLAY"))).json["Data"];
        // The fraction is cut off, not rounded: a report of 41.5 is recorded as 41.
        QCOMPARE(lastPlay["vdo_second"].get<int>(), 41);

        const QString error = m_server.restart(crash);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Kept-alive connections still belong to the process that has ended. Dropping them makes
        // the next request connect to the new process instead of failing on a dead socket.
        m_nam.clearConnectionCache();

        // Still logged in: the heartbeat's SYNC is answered for this session, with its token.
        const Reply sync = post(syncUrl(), eventForm(s, metered, QStringLiteral("SYNC")));
        QCOMPARE(sync.status, 200);
        QCOMPARE(text(sync.json, "AppProcess"), QString());
        QCOMPARE(text(sync.json["Data"][0], "student_account_encrypted_2_password"), s.token);
        const Json *after = statusOf(sync.json, metered);
        QVERIFY(after);
        // The values are compared as dumped JSON, so their types must match as well as their
        // contents. This also holds the server to charging nothing for the time of the restart or
        // for the SYNC just sent.
        for (const char *key : {"course_play_left", "expiration_datetime", "first_play_datetime", "timesup_already"})
            QCOMPARE(QString::fromStdString((*after)[key].dump()), QString::fromStdString(status[key].dump()));
        const Reply last = post(lastPlayUrl(), eventForm(s, metered, QStringLiteral("LAST_PLAY")));
        QCOMPARE(QString::fromStdString(last.json["Data"].dump()), QString::fromStdString(lastPlay.dump()));
        // The one who logged out stays out.
        const Reply stale =
            post(syncUrl(), eventForm(gone, findCourse(gone.data, Kind::Active), QStringLiteral("SYNC")));
        QCOMPARE(text(stale.json, "AppProcess"), QStringLiteral("LOGOUT"));
    }

    void seededLastPlayRecordAgreesWithItself()
    {
        const Reply r = lastPlayOf(QStringLiteral("ENG-GRAMMAR"));
        QCOMPARE(r.status, 200);
        QCOMPARE(text(r.json, "AppMessage"), QStringLiteral("Done!"));
        QVERIFY(r.json["Data"].is_object());
        QVERIFY(!r.json["Data"].empty());
        // The position stands twice in the record; both must agree.
        const auto second = json::real(r.json["Data"]["vdo_second"], true);
        const auto device = json::parseObject(text(r.json["Data"], "device_info").toUtf8());
        QVERIFY(second && device);
        // Both positions are cut to whole seconds first, since one may carry a fraction that the
        // other lacks: 41.5 and 41 agree.
        QCOMPARE(qint64((*device)["vdo_current_time"].get<double>()), qint64(*second));
    }

    void neverWatchedCourseHasAnEmptyLastPlay()
    {
        const Reply r = lastPlayOf(QStringLiteral("TPAT5-TEACH"));
        QCOMPARE(r.status, 200);
        QCOMPARE(text(r.json, "AppMessage"), QStringLiteral("Done!"));
        // Nothing watched is an empty object, not null and not a missing key, and the request
        // still counts as done.
        QVERIFY(r.json["Data"].is_object());
        QVERIFY(r.json["Data"].empty());
    }

    void courseCommands_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("status"); // what the course's status record says
        // These records list just the fields that bear out the command; the comparison ignores the
        // others.
        const QByteArray expired = R"({"expiration_already":1})";
        const QByteArray spent = R"({"expiration_already":0,"course_play_left":0})";
        QTest::newRow("expired, playing") << "expired"
                                          << "PLAYING"
                                          << "EXPIRED" << expired;
        QTest::newRow("expired, sync") << "expired"
                                       << "SYNC"
                                       << "EXPIRED" << expired;
        QTest::newRow("quota spent, playing") << "spent"
                                              << "PLAYING"
                                              << "TIMES_UP" << spent;
        QTest::newRow("quota spent, sync") << "spent"
                                           << "SYNC"
                                           << "TIMES_UP" << spent;
        // The counter-case: a course with time left gets no command, so the column is empty and
        // the reply must have no AppProcess text.
        QTest::newRow("active, playing") << "active"
                                         << "PLAYING"
                                         << "" << QByteArray(R"({"expiration_already":0})");
    }
    void courseCommands()
    {
        QFETCH(QString, kind);
        QFETCH(QString, event);
        QFETCH(QString, command);
        QFETCH(QByteArray, status);
        const Session s = loginAs(QStringLiteral("demo"));
        const QString courseId = findCourse(s.data, kind == QLatin1String("expired") ? Kind::Expired
                                                    : kind == QLatin1String("spent") ? Kind::Spent
                                                                                     : Kind::Active);
        QVERIFY(!courseId.isEmpty());
        const auto [lessonId, chapterId] = firstChapter(s.data["list_course_lesson_chapter"][json::str(courseId)]);
        // Lesson and chapter are sent with SYNC rows as well as PLAYING rows, so within a kind the
        // event name alone differs and both events must lead to the same command.
        const Reply r = post(syncUrl(), eventForm(s, courseId, event, lessonId, chapterId, 30));
        QCOMPARE(r.status, 200);
        QCOMPARE(text(r.json, "AppMessage"), QStringLiteral("Done!"));
        QCOMPARE(text(r.json, "AppProcess"), command);
        // The course records agree with the command.
        const Json *record = statusOf(r.json, courseId);
        QVERIFY(record);
        const Json expected = *json::parseObject(status);
        // Goes through the expected keys only. A key missing from the record becomes null, so it
        // fails as a readable difference, such as null against 1, instead of raising an error.
        for (const auto &[key, value] : expected.items())
            QCOMPARE(QString::fromStdString(record->value(key, Json()).dump()), QString::fromStdString(value.dump()));
    }

    void logoutEventEndsSession_data()
    {
        QTest::addColumn<QString>("courseId");
        QTest::newRow("user logout") << "logout";
        QTest::newRow("forced logout acknowledgement") << "force_logout";
    }
    void logoutEventEndsSession()
    {
        QFETCH(QString, courseId);
        const Session s = loginAs(QStringLiteral("demo2"));
        const FormFields form = eventForm(s, courseId, QStringLiteral("LOGOUT"));
        // Neither "logout" nor "force_logout" is a course in the login record, so eventForm()
        // falls back to index 1. The number 2 here depends on course_index being the third field
        // of that form.
        QCOMPARE(form[2].second, QStringLiteral("1")); // course_index of a logout
        const Reply bye = post(syncUrl(), form);
        QCOMPARE(bye.status, 200);
        QCOMPARE(text(bye.json, "AppProcess"), QStringLiteral("LOGOUT"));
        // The token is used once more after the logout. The server must answer with LOGOUT and not
        // with course data.
        const Reply after = post(syncUrl(), eventForm(s, findCourse(s.data, Kind::Active), QStringLiteral("SYNC")));
        QCOMPARE(text(after.json, "AppProcess"), QStringLiteral("LOGOUT"));
    }

    void documentLinkServed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::newRow("print") << "phy4-l1-print"
                               << "print";
        QTest::newRow("tablet") << "eng-u1-tablet"
                                << "tablet";
    }
    void documentLinkServed()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        const Reply r = documentLinkReply(code, type, true);
        QCOMPARE(r.status, 200);
        // The default is false, so a reply without the field fails this check.
        QCOMPARE(r.json.value("success", false), true);
        QVERIFY(!text(r.json, "message").isEmpty());
        const QString token =
            text(m_settings, type == QLatin1String("print") ? "printDocumentPathToken" : "tabletDocumentPathToken");
        const QString url = text(r.json, "download_url");
        // The link is put together from the file origin, the path token of the document's type,
        // and the code with .pdf added, as in /resources/TOKEN/phy4-l1-print.pdf.
        QCOMPARE(url,
                 m_files + QStringLiteral("/resources/") + token + QLatin1Char('/') + code + QStringLiteral(".pdf"));
        QCOMPARE(text(r.json, "filename"), code + QStringLiteral(".pdf"));
        QVERIFY(r.json["file_size"].get<qint64>() > 0);

        // The link is used just as it was received, first for its headers and then for the file.
        // The size of the body must equal the file_size that was announced.
        const Reply head = send(url, "HEAD");
        QCOMPARE(head.status, 200);
        QCOMPARE(head.contentType, QByteArray("application/pdf"));
        const Reply get = send(url, "GET");
        QVERIFY(get.body.startsWith("%PDF-"));
        QCOMPARE(qint64(get.body.size()), r.json["file_size"].get<qint64>());
    }

    void documentLinkRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("liveSession");
        // The code exists, but as a print document, so the type asked for has to be part of the
        // lookup and not merely of the resulting path.
        QTest::newRow("print code as tablet") << "phy4-l1-print"
                                              << "tablet" << true;
        QTest::newRow("unknown code") << "no-such-doc"
                                      << "print" << true;
        QTest::newRow("code with a path") << "../server"
                                          << "print" << true;
        QTest::newRow("logged out session") << "phy4-l1-print"
                                            << "print" << false;
    }
    void documentLinkRefused()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(bool, liveSession);
        const Reply r = documentLinkReply(code, type, liveSession);
        // As with a refused login, the status is 200 and the refusal stands in the body, with a
        // message for the user.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("success", false), false);
        QVERIFY(!text(r.json, "message").isEmpty());
    }

    void rangeRequestGetsPartialContent()
    {
        // Players fetch parts of files; a part must come as 206, never as a short 200.
        QNetworkRequest request =
            makeRequest(m_files + QStringLiteral("/resources/") + text(m_settings, "printDocumentPathToken")
                        + QStringLiteral("/phy4-l1-print.pdf"));
        // Both ends of a byte range count, so 0-3 asks for four bytes, the "%PDF" that a PDF file
        // begins with.
        request.setRawHeader("Range", "bytes=0-3");
        const Reply r = finish(m_nam.get(request));
        QCOMPARE(r.status, 206);
        QCOMPARE(r.body, QByteArray("%PDF"));
    }

    void pathsOutsideTheMediaAreNotServed_data()
    {
        QTest::addColumn<bool>("fileOrigin");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        // The path tokens come from m_settings, which initTestCase() has filled by the time Qt
        // Test calls this function.
        const QString print = QStringLiteral("/resources/") + text(m_settings, "printDocumentPathToken");
        const QString tablet = QStringLiteral("/resources/") + text(m_settings, "tabletDocumentPathToken");
        // The rows that expect 200 are the controls. They show that the tokens, folders and file
        // names used here work, so a 404 in a neighbouring row comes from the part that was
        // changed.
        QTest::newRow("print document") << true << print + "/phy4-l1-print.pdf" << 200;
        QTest::newRow("tablet document") << true << tablet + "/phy4-l1-tablet.pdf" << 200;
        // Each token opens the documents of its own type, even when the file name is a valid one
        // of the other type.
        QTest::newRow("print document under the tablet token") << true << tablet + "/phy4-l1-print.pdf" << 404;
        QTest::newRow("unknown path token") << true << "/resources/abc123/phy4-l1-print.pdf" << 404;
        QTest::newRow("dot segments") << true << print + "/../../server.key" << 404;
        // %2F is an encoded slash. If names were checked before decoding and opened after it, this
        // would look like one file name and act as a path, so it has a row of its own beside the
        // plain form.
        QTest::newRow("encoded dot segments") << true << print + "/..%2F..%2Fserver.key" << 404;
        QTest::newRow("encoded dots into a pdf name") << true << print + "/%2e%2e%2fca.pdf" << 404;
        QTest::newRow("media layout path") << true << "/documents/print/phy4-l1-print.pdf" << 404;
        QTest::newRow("link out of the documents") << true << print + "/leak.pdf" << 404;
        QTest::newRow("stream playlist") << false << "/media/hls/test-stream/index.m3u8" << 200;
        QTest::newRow("stream dot segments") << false << "/media/hls/../../server.key" << 404;
        QTest::newRow("stream encoded dot segments") << false << "/media/hls/test-stream/..%2F..%2Fserver.key" << 404;
        QTest::newRow("missing stream") << false << "/media/hls/nope/index.m3u8" << 404;
        QTest::newRow("variant playlist") << false << "/media/hls/test-stream/720p/index.m3u8" << 200;
        QTest::newRow("variant segment") << false << "/media/hls/test-stream/720p/seg000.ts" << 200;
        QTest::newRow("missing variant") << false << "/media/hls/test-stream/1080p/index.m3u8" << 404;
        QTest::newRow("variant dot segments") << false << "/media/hls/test-stream/720p/../../../server.key" << 404;
        QTest::newRow("variant encoded dot segments")
            << false << "/media/hls/test-stream/%2e%2e/%2e%2e/server.pem" << 404;
        // Here ".." stands where a variant folder's name belongs. Resolved, the path would stay
        // inside /media/hls/, so this row tests the rule for folder names and not just the borders
        // of the media.
        QTest::newRow("variant folder of dots") << false << "/media/hls/test-stream/../index.m3u8" << 404;
        QTest::newRow("variant name with a dot") << false << "/media/hls/test-stream/7.20p/index.m3u8" << 404;
        // The folder name has 65 characters and is otherwise made of plain letters, so its length
        // is the reason for the refusal.
        QTest::newRow("variant name too long")
            << false << "/media/hls/test-stream/" + QString(65, QLatin1Char('v')) + "/index.m3u8" << 404;
        // A variant lies one folder below its stream, and a deeper path is refused.
        QTest::newRow("two folders down") << false << "/media/hls/test-stream/720p/720p/index.m3u8" << 404;
        QTest::newRow("bad segment name") << false << "/media/hls/test-stream/720p/seg%20000.ts" << 404;
        QTest::newRow("segment of another kind") << false << "/media/hls/test-stream/720p/seg000.mp4" << 404;
        QTest::newRow("link out of a variant") << false << "/media/hls/test-stream/720p/leak.ts" << 404;
    }
    void pathsOutsideTheMediaAreNotServed()
    {
        QFETCH(bool, fileOrigin);
        QFETCH(QString, target);
        QFETCH(int, status);
        // Raw request lines: a URL class would tidy the dot segments away before sending.
        for (const char *method : {"HEAD", "GET"}) {
            // Both methods go out, since a server may handle HEAD and GET on different ways. A
            // connection that fails gives -1, which matches neither 200 nor 404, so a dead server
            // can't pass for a refusal.
            const auto [code, head] = rawRequest(fileOrigin ? m_filePort : m_apiPort, method, target.toUtf8());
            QCOMPARE(code, status);
            QVERIFY2(!head.contains("PRIVATE KEY"), head.constData());
        }
        // The content type is read through the ordinary client. That is fine for the rows with
        // status 200, because their paths hold no dot segments that QUrl could alter.
        if (target.endsWith(QLatin1String(".m3u8")) && status == 200)
            QCOMPARE(send(m_base + target, "GET").contentType, QByteArray("application/vnd.apple.mpegurl"));
        if (target.endsWith(QLatin1String(".ts")) && status == 200)
            QCOMPARE(send(m_base + target, "GET").contentType, QByteArray("video/mp2t"));
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("field");
        QTest::addColumn<std::optional<QString>>("value"); // none: the field is left out
        QTest::addColumn<int>("status");
        using V = std::optional<QString>;
        QTest::newRow("no login token") << "sync"
                                        << "login_token" << V() << 400;
        QTest::newRow("no device info") << "sync"
                                        << "device_info" << V() << 400;
        QTest::newRow("device info not JSON") << "sync"
                                              << "device_info" << V("{\"os_name\":") << 400;
        QTest::newRow("device info not an object") << "sync"
                                                   << "device_info" << V("[1,2]") << 400;
        QTest::newRow("course index not a number") << "sync"
                                                   << "course_index" << V("one") << 400;
        QTest::newRow("unknown event") << "sync"
                                       << "event_name" << V("DANCE") << 400;
        QTest::newRow("LAST_PLAY at the sync endpoint") << "sync"
                                                        << "event_name" << V("LAST_PLAY") << 400;
        QTest::newRow("SYNC at the last-play endpoint") << "lastplay"
                                                        << "event_name" << V("SYNC") << 400;
        // The changed field disagrees with the version in the URL, which eventForm() would
        // otherwise match.
        QTest::newRow("version differs from the URL") << "sync"
                                                      << "app_version" << V("00-11") << 400;
        // The form itself is sound, so the status is 200, but the message must still begin with
        // "Error!" like the other rows.
        QTest::newRow("course of no account") << "sync"
                                              << "course_id" << V("NO-SUCH-COURSE") << 200;
        // In the login rows, field is no form field: it picks which of three odd requests is sent,
        // and value goes unused.
        QTest::newRow("login probe body") << "login"
                                          << "probe" << V() << 400;
        QTest::newRow("login JSON body") << "login"
                                         << "json" << V() << 400;
        QTest::newRow("GET on the login endpoint") << "login"
                                                   << "get" << V() << 405;
    }
    void malformedRequests()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, field);
        QFETCH(std::optional<QString>, value);
        QFETCH(int, status);
        // Every row logs in first, so that the sync and last-play forms are valid except for the
        // single field the row changes.
        const Session s = loginAs(QStringLiteral("demo"));
        const QString courseId = findCourse(s.data, Kind::Active);
        Reply r;
        if (endpoint == QLatin1String("login")) {
            if (field == QLatin1String("get"))
                r = send(loginUrl(), "GET");
            else if (field == QLatin1String("json"))
                r = postRaw(loginUrl(), R"({"user_loginname":"demo","user_password":"demo1234"})", "application/json");
            else
                r = postRaw(loginUrl(), "test=connection", "application/x-www-form-urlencoded");
        } else {
            FormFields form = eventForm(
                s, courseId, endpoint == QLatin1String("sync") ? QStringLiteral("SYNC") : QStringLiteral("LAST_PLAY"));
            for (qsizetype i = 0; i < form.size(); ++i)
                if (form[i].first == field) {
                    if (value)
                        form[i].second = *value;
                    else
                        form.removeAt(i);
                    // Stopping here is needed as well as quick: a removal shifts the later fields
                    // down and would make the loop skip one. Field names occur once in the form,
                    // so nothing is left to find.
                    break;
                }
            r = post(endpoint == QLatin1String("sync") ? syncUrl() : lastPlayUrl(), form);
        }
        QCOMPARE(r.status, status);
        QVERIFY2(r.json.is_object(), r.body.constData());
        QVERIFY2(text(r.json, "AppMessage").startsWith(QStringLiteral("Error!")), r.body.constData());
        // A malformed request must not bring a command, or a mistake in one message would log the
        // user out or stop the video.
        QVERIFY(!r.json.contains("AppProcess"));
    }

    // Runs last: everything above has been logged by now.
    void logShowsNoSecrets()
    {
        QTest::qWait(200); // the last lines are written just after their replies
        const QByteArray serverLog = m_server.log();
        // Without collected tokens the loop below would check nothing and still pass.
        QVERIFY(!m_tokens.isEmpty());
        // Shows that requests really are logged and that the log was captured; in an empty log the
        // absence of secrets would prove nothing.
        QVERIFY(serverLog.contains("[DemoServer] POST"));
        QVERIFY(!serverLog.contains("demo1234"));
        for (const QString &token : std::as_const(m_tokens)) {
            QVERIFY(!serverLog.contains(token.toUtf8()));
            // The 40 characters between the bars are searched for on their own, since the document
            // request sends the token in that form as its student_id.
            QVERIFY(!serverLog.contains(token.mid(1, 40).toUtf8()));
        }
        // The path tokens are part of the request URLs, so a logged path must not show them
        // either.
        for (const char *key : {"loginPathToken", "syncPathToken", "lastPlayPathToken", "printDocumentPathToken",
                                "tabletDocumentPathToken"})
            QVERIFY2(!serverLog.contains(text(m_settings, key).toUtf8()), key);
    }

private:
    QString loginUrl() const { return endpointUrl("loginPathToken"); }
    QString syncUrl() const { return endpointUrl("syncPathToken"); }
    QString lastPlayUrl() const { return endpointUrl("lastPlayPathToken"); }
    // Endpoint URLs have the form origin/token/version. The three endpoints differ in nothing but
    // the token, which is read from the settings by its key.
    QString endpointUrl(const char *tokenKey) const
    {
        return m_base + QLatin1Char('/') + text(m_settings, tokenKey) + QLatin1Char('/') + m_version;
    }

    // Returns JSON text, because the form carries it as a single string field. The playback
    // position is the one value that varies; the rest describes a fixed Windows machine.
    static QString deviceInfo(double position)
    {
        Json info = Json::object();
        info["os_name"] = "Windows";
        info["os_version"] = "10.0.19045";
        info["os_build"] = "10.0.19045";
        info["device_brand"] = "Windows";
        info["viewport_width"] = 1280;
        info["viewport_height"] = 720;
        info["device_screen_width"] = 1280;
        info["device_screen_height"] = 720;
        info["vdo_current_time"] = position;
        info["vdo_duration"] = 0.0;
        return json::dump(info);
    }

    FormFields eventForm(const Session &s, const QString &courseId, const QString &event, const QString &lessonId = {},
                         const QString &chapterId = {}, double position = 0) const
    {
        // Null for ids that are not in the login record, such as "logout" or an unknown course.
        // The index then falls back to "1", so the form is complete in any case.
        const Json *course = json::find(s.data["list_course_lesson_chapter"], courseId.toUtf8().constData());
        // The order of the fields matters to logoutEventEndsSession(), which reads the third one
        // by position.
        FormFields form{
            {QStringLiteral("student_id"), s.studentId},
            {QStringLiteral("login_token"), s.token},
            {QStringLiteral("course_index"), course ? json::text((*course)["course_index"]) : QStringLiteral("1")},
            {QStringLiteral("course_id"), courseId},
            {QStringLiteral("event_name"), event},
            {QStringLiteral("app_version"), m_version},
            {QStringLiteral("device_info"), deviceInfo(position)}};
        // Left out when empty, not sent as an empty value.
        if (!lessonId.isEmpty())
            form.append({QStringLiteral("lesson_id"), lessonId});
        if (!chapterId.isEmpty())
            form.append({QStringLiteral("chapter_id"), chapterId});
        return form;
    }

    // The login form as the client sends it; no password: the field is left out.
    Reply postLogin(const QString &user, const std::optional<QString> &password)
    {
        FormFields form{{QStringLiteral("user_loginname"), user}};
        if (password)
            form.append({QStringLiteral("user_password"), *password});
        form.append({QStringLiteral("app_version"), m_version});
        form.append({QStringLiteral("device_info"), deviceInfo(0)});
        return post(loginUrl(), form);
    }

    Reply loginReply(const QString &user)
    {
        const Reply r = postLogin(user, QStringLiteral("demo1234"));
        // The token is noted here so that tests which log in this way, directly or through
        // loginAs(), are covered by logShowsNoSecrets(). A refused login has no "Data" and adds
        // nothing.
        if (r.json.is_object() && r.json.contains("Data"))
            m_tokens << text(r.json["Data"], "login_token");
        return r;
    }

    // Anything the client could take for a successful login is absent.
    static void verifyNothingLooksLikeASuccess(const Reply &r)
    {
        // A failing check returns from this helper alone, but Qt Test still marks the running test
        // as failed.
        QVERIFY(!r.json.contains("Data"));
        QVERIFY(!text(r.json, "AppMessage").contains(QStringLiteral("Success")));
    }

    Reply lastPlayOf(const QString &courseId)
    {
        const Session s = loginAs(QStringLiteral("demo"));
        return post(lastPlayUrl(), eventForm(s, courseId, QStringLiteral("LAST_PLAY")));
    }

    // A document link asked for by a session that is live, or that a newer login has ended.
    Reply documentLinkReply(const QString &code, const QString &type, bool liveSession)
    {
        Session s = loginAs(QStringLiteral("demo"));
        // The second login ends the first on the server. Its result is dropped and s keeps the old
        // token, which is what makes the session a logged-out one.
        if (!liveSession)
            loginAs(QStringLiteral("demo"));
        // Takes the bars off both ends: from 42 characters the middle 40 remain. This request
        // sends the bare token as student_id, where the event form sends the student's own id.
        const QString plain = s.token.mid(1, s.token.size() - 2);
        const FormFields form{
            {QStringLiteral("student_id"), plain},
            {QStringLiteral("login_token"), s.token},
            {QStringLiteral("document_id"), code},
            {QStringLiteral("document_type"), type},
            {QStringLiteral("app_version"), QStringLiteral("1.5.0")},
            {QStringLiteral("device_info"), QStringLiteral("{\"os_name\":\"windows\",\"os_version\":\"10\"}")},
            {QStringLiteral("request_type"), QStringLiteral("DOWNLOAD_DOCUMENT")}};
        // This endpoint has conventions of its own: the version stands in plain text in both URL
        // and form, the values are encoded as URI components, and the content type names a
        // charset.
        return post(m_base + QStringLiteral("/download-document/1.5.0"), form,
                    "application/x-www-form-urlencoded;charset=UTF-8", true);
    }

    Session loginAs(const QString &user)
    {
        const Reply r = loginReply(user);
        // qFatal() ends the whole run. QVERIFY can't be used here, as it returns without a value,
        // and going on without a session would only fail later and less clearly.
        if (text(r.json, "AppMessage") != QLatin1String("Login Success"))
            qFatal("login as %s failed: %s", qPrintable(user), r.body.constData());
        const Json &data = r.json["Data"];
        return {text(data, "student_id"), text(data, "login_token"), data};
    }

    Reply post(const QString &url, const FormFields &form, const QByteArray &type = "application/x-www-form-urlencoded",
               bool uriComponents = false)
    {
        return postRaw(url, uriComponents ? FormEncoding::encodeUriComponents(form) : FormEncoding::encode(form), type);
    }

    // Takes the body as it is, so tests can send what the form encoder would never produce, such
    // as JSON to the login endpoint.
    Reply postRaw(const QString &url, const QByteArray &body, const QByteArray &type)
    {
        QNetworkRequest request = makeRequest(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return finish(m_nam.post(request, body));
    }

    Reply send(const QString &url, const QByteArray &verb)
    {
        // head() and get() rather than a custom verb: a custom HEAD waits for a body.
        const QNetworkRequest request = makeRequest(url);
        if (verb == "HEAD")
            return finish(m_nam.head(request));
        if (verb == "GET")
            return finish(m_nam.get(request));
        return finish(m_nam.sendCustomRequest(request, verb));
    }

    QNetworkRequest makeRequest(const QString &url) const
    {
        // The braces matter: with round brackets this line would declare a function named request
        // instead of creating an object.
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(m_ssl);
        // Generous: the big account's reply takes seconds to make in a sanitized build, and
        // only a failing run waits this long.
        request.setTransferTimeout(30000);
        return request;
    }

    // Takes over the reply, which must not be used afterwards, and turns it into plain values.
    // Error statuses such as 404 are results here, not failures; just a missing answer or a failed
    // handshake is reported.
    Reply finish(QNetworkReply *reply)
    {
        Reply r;
        // The limit is 5 seconds above the request's own timeout of 30, so a stalled transfer is
        // normally ended by Qt first and arrives here as a finished reply with an error.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 35000))
            qWarning() << "no reply from" << reply->url();
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::SslHandshakeFailedError)
            qWarning() << "TLS failure:" << reply->errorString();
        r.body = reply->readAll();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // A body that isn't JSON, such as a PDF or a playlist, is no error; the field just stays
        // null.
        if (auto parsed = json::parse(r.body))
            r.json = *parsed;
        // Deleted from the event loop and not at once, since this code can run while the reply's
        // signals are still being delivered.
        reply->deleteLater();
        return r;
    }

    // Status code and head of a reply to a request line sent exactly as given.
    std::pair<int, QByteArray> rawRequest(quint16 port, const QByteArray &method, const QByteArray &target)
    {
        // A blocking socket of its own, outside m_nam, so that nothing rewrites the target. It
        // uses the same TLS settings and is closed when the function returns.
        QSslSocket socket;
        socket.setSslConfiguration(m_ssl);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForEncrypted(5000))
            return {-1, socket.errorString().toUtf8()};
        // HTTP/1.1 requires the Host header. Connection: close asks the server to end the
        // connection after this one reply.
        socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray data;
        // Reads until the blank line that ends the headers, or until 5 seconds pass without data.
        // Part of the body may come along, which helps the caller's search for key text.
        while (!data.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            data += socket.readAll();
        data += socket.readAll();
        // "HTTP/1.1 404 Not Found" splits at the spaces, and the second piece is the code. With
        // fewer than two pieces the result is -1.
        const QList<QByteArray> statusLine = data.left(data.indexOf("\r\n")).split(' ');
        return {statusLine.size() >= 2 ? statusLine[1].toInt() : -1, data};
    }

    // Declared before m_server, so it is destroyed after it: the folder with the media and the
    // server's files is removed once the server object is gone.
    QTemporaryDir m_dir;
    QString m_media;
    varnelo::test::DemoServerProcess m_server;
    QNetworkAccessManager m_nam;
    QSslConfiguration m_ssl;
    Json m_settings;
    QString m_base;
    QString m_files;
    quint16 m_apiPort = 0;
    quint16 m_filePort = 0;
    QString m_version;
    // Login tokens gathered by loginReply() and loginSucceeds(), read at the end by
    // logShowsNoSecrets(). A test that logs in by another way has to add its token here to be
    // covered.
    QStringList m_tokens;
};

// Creates a QCoreApplication without any GUI, which is enough for the event loop that the network
// requests need.
QTEST_GUILESS_MAIN(TestDemoServer)
#include "tst_demo_server.moc"
