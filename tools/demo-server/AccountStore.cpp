/*
 * Keeps each account's session token, remaining quota and last play in memory, and builds the JSON
 * records that the replies carry. The constructor makes the accounts from the catalogue, adds the
 * seeded last plays and then lays the saved state over them. A login stores a new token; sync,
 * playing, logout and last play must then present that token with the student id, while document
 * access goes by the token alone. Changes are handed to the state file while the mutex is still
 * held, so file and memory change in the same order. The private helpers take no lock themselves:
 * they rely on their caller holding it, or on running inside the constructor.
 */
#include "AccountStore.h"

#include "Credentials.h"
#include "core/Version.h"

#include <algorithm>
#include <cmath>

namespace varnelo::demo {

namespace {
// Gives seeded last plays a device_info of the same kind as a reported one. The playback position
// is the one value that varies.
Json deviceInfo(double position)
{
    // What a Windows client of the service sends with a playback report.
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
    return info;
}

// A missing date becomes JSON null rather than a missing key, so the record keeps the same keys
// before and after the first play.
Json textOrNull(const std::optional<QDateTime> &t)
{
    return t ? Json(json::str(AccountStore::dateTimeText(*t))) : Json(nullptr);
}
} // namespace

// The order of steps matters. The start time is settled first because the seeds count back from
// it, and the saved state comes last so that it replaces the seeds. Without a state file the dates
// count from this construction.
AccountStore::AccountStore(QString baseUrl, std::function<SteadyClock::time_point()> now,
                           std::unique_ptr<StateFile> state)
    : m_baseUrl(std::move(baseUrl))
    , m_startedAt(QDateTime::currentDateTime())
    , m_now(std::move(now))
    , m_state(std::move(state))
{
    // Expiry dates and the seeded last plays count from the first start on this state file, so
    // a restart does not move them.
    std::optional<StateFile::Saved> saved;
    if (m_state) {
        saved = m_state->load();
        if (saved->startedAt)
            m_startedAt = *saved->startedAt;
        else
            m_state->saveStartedAt(m_startedAt);
    }
    // Accounts and courses keep pointers into the catalogue, and login later finds its account by
    // comparing such a pointer. The catalogue objects therefore have to stay in place as long as
    // the store lives.
    for (const AccountDef &def : accounts()) {
        Account account;
        account.def = &def;
        // Counts from 1 and moves on for known courses only. With ids A, X and B, where X is not
        // in the catalogue, A gets 1 and B gets 2, with no gap.
        int index = 1;
        for (const std::string &id : def.courseIds) {
            const CourseDef *course = findCourse(id);
            if (!course)
                continue;
            CourseState state;
            state.def = course;
            state.index = index++;
            // The cast comes before the multiplication, so a large quota is multiplied in 64 bits:
            // 3,000,000 seconds become 3,000,000,000 ms, more than a 32-bit int holds.
            state.playLeftMs = qint64(course->playLeftSeconds) * 1000;
            account.courses.push_back(std::move(state));
        }
        for (const LastPlaySeed &seed : def.lastPlays)
            if (CourseState *state = courseOf(account, seed.courseId))
                seedLastPlay(*state, seed);
        m_accounts.push_back(std::move(account));
    }
    // Runs after seeding. In the other order a restart would put the seeded last plays back over
    // what the student has really watched.
    if (saved)
        restore(*saved);
}

// Rows whose student or course is no longer in the catalogue are passed over. The steady-clock
// fields are not restored, as such time points mean nothing in another run: the first report after
// a restart is charged nothing and starts a new viewing run.
void AccountStore::restore(const StateFile::Saved &saved)
{
    for (Account &account : m_accounts) {
        if (const auto it = saved.tokens.find(account.def->studentId); it != saved.tokens.end())
            account.token = it->second;
    }
    for (const StateFile::Course &row : saved.courses) {
        for (Account &account : m_accounts) {
            if (account.def->studentId != row.studentId)
                continue;
            CourseState *course = courseOf(account, row.courseId);
            if (!course)
                continue;
            // The saved quota wins over the one in the catalogue, so a changed playLeftSeconds has
            // no effect on a course that already has a row.
            course->playLeftMs = row.playLeftMs;
            course->firstPlay = row.firstPlay;
            course->lastPlay = Json::object();
            // The stream address follows this run's origin; a chapter the catalogue no longer
            // has leaves the course unwatched.
            const std::string lessonId = row.lastPlay.value("lesson_id", std::string());
            const std::string chapterId = row.lastPlay.value("chapter_id", std::string());
            const LessonDef *lesson = findLesson(*course->def, lessonId);
            const ChapterDef *chapter = lesson ? findChapter(*lesson, chapterId) : nullptr;
            if (chapter) {
                course->lastPlay = row.lastPlay;
                course->lastPlay["chapter_video_path"] = json::str(streamUrl(chapter->stream));
            }
        }
    }
}

// Call this after the token has changed and with the lock held. After a logout the token passed on
// is empty, which is also the mark for no live session in memory.
void AccountStore::saveSession(const Account &account)
{
    if (m_state)
        m_state->saveSession(account.def->studentId, account.token);
}

// The braces fill StateFile::Course by position, so their order has to follow the order of its
// fields.
void AccountStore::saveCourse(const Account &account, const CourseState &course)
{
    if (m_state)
        m_state->saveCourse(
            {account.def->studentId, course.def->id, course.playLeftMs, course.firstPlay, course.lastPlay});
}

// In the pattern MM is the month and mm the minute; HH counts from 00 to 23. Five past seven in
// the evening on 3 April 2024 gives "2024-04-03 19:05:00".
QString AccountStore::dateTimeText(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Works in two stages: the catalogue lookup and password check run without the lock, then the lock
// is taken to swap the token and build the reply data. The unlocked part touches the catalogue
// only, not m_accounts.
std::optional<AccountStore::LoginResult> AccountStore::login(const std::string &username, const std::string &password)
{
    const AccountDef *def = nullptr;
    for (const AccountDef &a : accounts())
        if (a.username == username)
            def = &a;
    // The hash is computed outside the lock: it is the slow part of a login.
    if (!def) {
        // An unknown name goes through this before failing, so that it is not answered noticeably
        // sooner than a wrong password.
        spendPasswordCheckTime(password);
        return std::nullopt;
    }
    if (!verifyPassword(password, def->passwordSaltHex, def->passwordHashHex))
        return std::nullopt;

    std::lock_guard lock(m_mutex);
    Account *account = nullptr;
    for (Account &a : m_accounts)
        if (a.def == def)
            account = &a;
    if (!account)
        return std::nullopt;

    LoginResult result;
    // Has to be read before the next line overwrites the token. It is also true when the same
    // device logs in again without a logout, or when the old token came from the state file.
    result.replacedSession = !account->token.empty();
    account->token = newLoginToken();
    // Forgets the old session's last report. Otherwise a report at 0 s from the old device, a
    // login at 10 s and a first report at 15 s would charge the new session for 15 seconds.
    for (CourseState &c : account->courses)
        c.lastPlaying.reset();
    saveSession(*account);

    const QDateTime now = QDateTime::currentDateTime();
    Json data = Json::object();
    data["student_id"] = def->studentId;
    data["login_token"] = account->token;
    data["student_account_username"] = def->username;
    data["student_firstname"] = def->firstName;
    data["student_lastname"] = def->lastName;
    data["student_first_email_address"] = def->email;
    data["student_first_mobile_no"] = def->mobile;
    data["app_version"] = version::kPackage;
    Json ids = Json::array();
    Json courseData = Json::object();
    for (const CourseState &c : account->courses) {
        ids.push_back(c.def->id);
        courseData[c.def->id] = courseObject(c, now, def->edits);
    }
    data["relation_to_course"] = std::move(ids);
    data["list_course_lesson_chapter"] = std::move(courseData);
    result.data = std::move(data);
    // Points into the catalogue and not into m_accounts, so the caller may use it after the lock
    // is gone.
    result.edits = &def->edits;
    return result;
}

// Reads without changing anything: no quota is spent and lastPlaying stays as it is, so a SYNC
// between two PLAYING reports does not shorten the time charged by the second.
AccountStore::EventResult AccountStore::sync(const std::string &studentId, const std::string &token,
                                             const std::string &courseId)
{
    std::lock_guard lock(m_mutex);
    EventResult result;
    Account *account = session(studentId, token);
    if (!account)
        return result;
    CourseState *course = courseOf(*account, courseId);
    if (!course) {
        result.status = Status::UnknownCourse;
        return result;
    }
    const QDateTime now = QDateTime::currentDateTime();
    result.status = Status::Ok;
    // Expiry is tested before the quota, so a course that is both expired and used up is reported
    // as Expired. Either way the status stays Ok and the course records are still sent.
    if (isExpired(*course->def, now))
        result.command = Command::Expired;
    else if (!course->def->unlimited && course->playLeftMs <= 0)
        result.command = Command::TimesUp;
    result.courses = statusList(*account, now);
    result.edits = &account->def->edits;
    return result;
}

// Charges the elapsed time first and then records the position, so the report that uses up the
// quota still updates the last play. Reports for a course that is already expired or used up
// change nothing and are not saved.
AccountStore::EventResult AccountStore::playing(const std::string &studentId, const std::string &token,
                                                const std::string &courseId, const std::optional<std::string> &lessonId,
                                                const std::optional<std::string> &chapterId,
                                                const std::string &deviceInfoText, std::optional<double> position)
{
    std::lock_guard lock(m_mutex);
    EventResult result;
    Account *account = session(studentId, token);
    if (!account)
        return result;
    CourseState *course = courseOf(*account, courseId);
    if (!course) {
        result.status = Status::UnknownCourse;
        return result;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Two clocks are in use: the steady one measures gaps and is not moved when the system time is
    // set, the wall clock supplies the dates in the records.
    const auto steadyNow = m_now();
    result.status = Status::Ok;

    if (isExpired(*course->def, now)) {
        result.command = Command::Expired;
    } else if (!course->def->unlimited && course->playLeftMs <= 0) {
        result.command = Command::TimesUp;
    } else {
        // Charge the time since the previous report of this course. The client's heartbeat
        // and its playback reports both send PLAYING, so charging per report would count
        // the same seconds twice; charging elapsed time does not.
        if (course->lastPlaying) {
            // With reports at 0, 10 and 45 s, the second is charged 10,000 ms and the third
            // nothing, as its gap of 35 s is above the limit. A gap of exactly 30 s is still
            // charged.
            const auto gap = steadyNow - *course->lastPlaying;
            if (gap <= kMaxChargedGap && gap.count() > 0)
                result.chargedMs = std::chrono::duration_cast<std::chrono::milliseconds>(gap).count();
        }
        // Moves on even when the gap was not charged, so the next report is measured from this
        // one. After the uncharged report at 45 s, one at 55 s costs 10 s.
        course->lastPlaying = steadyNow;
        if (!course->firstPlay)
            course->firstPlay = now;
        if (!course->def->unlimited) {
            // Stops at zero: with 4,000 ms left and 10,000 ms charged, 0 is left and the command
            // becomes TimesUp. chargedMs keeps the full 10,000.
            course->playLeftMs = std::max<qint64>(0, course->playLeftMs - result.chargedMs);
            if (course->playLeftMs <= 0)
                result.command = Command::TimesUp;
        } else {
            result.chargedMs = 0;
        }

        // Only reports that carry a position say where the student is: the heartbeat's
        // PLAYING beats carry 0.0 and must not wipe the position.
        const LessonDef *lesson = lessonId ? findLesson(*course->def, *lessonId) : nullptr;
        // A missing or unknown lesson or chapter leaves the pointer null. The time is charged all
        // the same; just the last play is left alone.
        const ChapterDef *chapter = lesson && chapterId ? findChapter(*lesson, *chapterId) : nullptr;
        if (chapter && position && std::isfinite(*position) && *position > 0) {
            Json &rec = course->lastPlay;
            // A run goes on while the same chapter is reported again within two minutes, and then
            // keeps its start time. Reports at 20:00:00 and 20:01:30 share the start 20:00:00; the
            // next one at 20:04:00 comes 150 s later and starts afresh. Seeded and restored
            // records have no lastPlayUpdated, so they are not continued.
            const bool sameRun = !rec.empty() && rec.value("chapter_id", std::string()) == chapter->id
                                 && course->lastPlayUpdated
                                 && steadyNow - *course->lastPlayUpdated <= std::chrono::minutes(2);
            const std::string start =
                sameRun ? rec.value("start_datetime", json::str(dateTimeText(now))) : json::str(dateTimeText(now));
            Json updated = Json::object();
            updated["course_id"] = course->def->id;
            updated["lesson_id"] = lesson->id;
            updated["chapter_id"] = chapter->id;
            updated["chapter_video_path"] = json::str(streamUrl(chapter->stream));
            updated["lesson_color_code"] = lesson->color;
            updated["start_datetime"] = start;
            updated["finish_datetime"] = json::str(dateTimeText(now));
            updated["vdo_second"] = qint64(std::floor(*position));
            updated["device_info"] = deviceInfoText;
            rec = std::move(updated);
            // Set by reports with a usable position only, so heartbeats alone do not keep a run
            // open. A new login does not clear it.
            course->lastPlayUpdated = steadyNow;
        }
        // Needed even when no position came with the report, because the quota and the first play
        // may have changed above.
        saveCourse(*account, *course);
    }
    result.courses = statusList(*account, now);
    result.edits = &account->def->edits;
    return result;
}

// Once the token is cleared, a second logout with it gets StaleSession. On success the course list
// stays empty and edits stays null, so callers must check edits before using it.
AccountStore::EventResult AccountStore::logout(const std::string &studentId, const std::string &token)
{
    std::lock_guard lock(m_mutex);
    EventResult result;
    Account *account = session(studentId, token);
    if (!account)
        return result;
    account->token.clear();
    for (CourseState &c : account->courses)
        c.lastPlaying.reset();
    saveSession(*account);
    result.status = Status::Ok;
    result.command = Command::Logout;
    return result;
}

// Neither expiry nor quota is looked at, so the last position of an expired course can still be
// read.
AccountStore::LastPlayResult AccountStore::lastPlay(const std::string &studentId, const std::string &token,
                                                    const std::string &courseId)
{
    std::lock_guard lock(m_mutex);
    LastPlayResult result;
    Account *account = session(studentId, token);
    if (!account)
        return result;
    CourseState *course = courseOf(*account, courseId);
    if (!course) {
        result.status = Status::UnknownCourse;
        return result;
    }
    result.status = Status::Ok;
    result.record = course->lastPlay;
    return result;
}

// The request names no student, so the owner is found by comparing the token with that of each
// account. Expired and used-up courses still give access to their documents.
AccountStore::DocumentAccess AccountStore::documentAccess(const std::string &token, const std::string &code,
                                                          DocumentType type)
{
    std::lock_guard lock(m_mutex);
    const Account *owner = nullptr;
    for (const Account &a : m_accounts)
        if (!a.token.empty() && sameSecret(a.token, token))
            owner = &a;
    if (!owner)
        return DocumentAccess::StaleSession;
    for (const CourseState &c : owner->courses)
        for (const LessonDef &l : c.def->lessons) {
            // The code is compared with the one for the requested type only. An empty code means
            // the lesson has no such document and must not match an empty request.
            const std::string &own = type == DocumentType::Print ? l.printCode : l.tabletCode;
            if (!own.empty() && own == code)
                return DocumentAccess::Ok;
        }
    return DocumentAccess::NotFound;
}

// The student id picks the account and the token then decides. The test for an empty stored token
// comes first; without it, an empty token in a request would match an account that is logged out.
// The pointer stays valid after the lock is released, but what it points to may be used only under
// the lock.
AccountStore::Account *AccountStore::session(const std::string &studentId, const std::string &token)
{
    for (Account &a : m_accounts)
        if (a.def->studentId == studentId)
            return !a.token.empty() && sameSecret(a.token, token) ? &a : nullptr;
    return nullptr;
}

// Searches the account's own courses, so a course that exists in the catalogue but not in this
// account counts as unknown.
AccountStore::CourseState *AccountStore::courseOf(Account &account, const std::string &courseId)
{
    for (CourseState &c : account.courses)
        if (c.def->id == courseId)
            return &c;
    return nullptr;
}

// A course runs to the end of its last local day, whatever the time of the first start. Started on
// 1 March with 30 days, it ends on 31 March at 23:59:59.
QDateTime AccountStore::expiration(const CourseDef &course) const
{
    return QDateTime(m_startedAt.date().addDays(course.expiresInDays), QTime(23, 59, 59));
}

bool AccountStore::isExpired(const CourseDef &course, const QDateTime &now) const { return now > expiration(course); }

Json AccountStore::statusList(const Account &account, const QDateTime &now) const
{
    Json list = Json::array();
    for (const CourseState &c : account.courses) {
        const QDateTime expires = expiration(*c.def);
        const bool expired = now > expires;
        Json rec = Json::object();
        rec["course_id"] = c.def->id;
        rec["course_index"] = c.index;
        rec["course_play_length"] = c.def->playLengthSeconds;
        // Rounds up to whole seconds: 1,500 ms gives 2 and 1 ms gives 1. Zero is thus shown only
        // when nothing is left, in step with timesup_already.
        rec["course_play_left"] = (c.playLeftMs + 999) / 1000;
        rec["expiration_datetime"] = json::str(dateTimeText(expires));
        // Counts calendar days, not spans of 24 hours. On the last day it is 0 while
        // expiration_already is still 0.
        rec["expiration_day_left"] = expired ? 0 : std::max<qint64>(0, now.date().daysTo(expires.date()));
        rec["expiration_already"] = expired ? 1 : 0;
        rec["timesup_already"] = !c.def->unlimited && c.playLeftMs <= 0 ? 1 : 0;
        rec["first_play_datetime"] = textOrNull(c.firstPlay);
        rec["CheckOutStatusCode"] = "00";
        // True for the first record only, as the list is filled at the end of each pass. An
        // account without courses therefore gets no token in this list.
        if (list.empty())
            rec["student_account_encrypted_2_password"] = account.token;
        // Merged last so that the edits win: a value replaces the key and a null inside the patch
        // removes it. The guard is needed because merging a patch that is itself null would turn
        // the whole record into null.
        if (!account.def->edits.courseRecord.is_null())
            rec.merge_patch(account.def->edits.courseRecord);
        list.push_back(std::move(rec));
    }
    return list;
}

// The quota, expiry and times-up values use the same arithmetic as statusList. Change both
// together, or the client will see one course in two states.
Json AccountStore::courseObject(const CourseState &state, const QDateTime &now, const ReplyEdits &edits) const
{
    const CourseDef &c = *state.def;
    const QDateTime expires = expiration(c);
    const bool expired = now > expires;
    int videoLength = 0;
    Json lessons = Json::object();
    for (const LessonDef &l : c.lessons) {
        for (const ChapterDef &ch : l.chapters)
            videoLength += lengthSeconds(ch.length);
        lessons[l.id] = lessonObject(l, edits);
    }
    Json o = Json::object();
    o["course_id"] = c.id;
    o["course_index"] = state.index;
    o["course_name"] = c.name;
    o["course_color_code"] = c.color;
    o["course_play_length"] = c.playLengthSeconds;
    o["course_play_left"] = (state.playLeftMs + 999) / 1000;
    o["course_vdo_length"] = videoLength;
    o["creation_datetime"] = json::str(dateTimeText(m_startedAt.addDays(-c.createdDaysAgo)));
    o["expiration_datetime"] = json::str(dateTimeText(expires));
    o["expiration_day_left"] = expired ? 0 : std::max<qint64>(0, now.date().daysTo(expires.date()));
    o["expiration_already"] = expired ? 1 : 0;
    o["timesup_already"] = !c.unlimited && state.playLeftMs <= 0 ? 1 : 0;
    o["first_play_datetime"] = textOrNull(state.firstPlay);
    o["CheckOutStatusCode"] = "00";
    o["list_lesson_chapter"] = std::move(lessons);
    if (!edits.courseRecord.is_null())
        o.merge_patch(edits.courseRecord);
    return o;
}

Json AccountStore::lessonObject(const LessonDef &l, const ReplyEdits &edits) const
{
    Json o = Json::object();
    o["lesson_name"] = l.name;
    o["lesson_level_abbr"] = l.levelAbbr;
    o["lesson_level_name"] = l.levelName;
    o["lesson_color_code"] = l.color;
    o["lesson_light_color_code"] = l.lightColor;
    o["lesson_print_file_code"] = l.printCode;
    o["lesson_tablet_file_code"] = l.tabletCode;
    // Without the flag the key is left out altogether; with the flag and no chapters it is an
    // empty object.
    if (l.hasChapterList) {
        Json chapters = Json::object();
        for (const ChapterDef &ch : l.chapters) {
            Json c = Json::object();
            c["chapter_name"] = ch.name;
            // The user info goes into this address only; last-play records are built without it. A
            // chapter with no stream gets empty text here, while a missing cover gets null.
            c["chapter_video_path"] =
                ch.stream.empty() ? std::string() : json::str(streamUrl(ch.stream, edits.videoUserInfo));
            c["chapter_cover_path"] = nullptr;
            c["chapter_video_cover_path"] =
                ch.videoCoverPath.empty() ? Json(nullptr) : Json(json::str(m_baseUrl) + ch.videoCoverPath);
            c["chapter_vdo_file_code"] = ch.fileCode;
            c["chapter_video_length"] = ch.length;
            c["chapter_pdf_path"] = nullptr;
            chapters[ch.id] = std::move(c);
        }
        o["list_chapter"] = std::move(chapters);
    }
    return o;
}

QString AccountStore::streamUrl(const std::string &stream, const std::string &userInfo) const
{
    QString origin = m_baseUrl;
    if (!userInfo.empty())
        origin.replace(QStringLiteral("://"), QStringLiteral("://") + json::qstr(userInfo) + QLatin1Char('@'));
    return origin + QStringLiteral("/media/hls/") + json::qstr(stream) + QStringLiteral("/index.m3u8");
}

// Leaves the course untouched when the lesson or chapter is not in the catalogue. With several
// seeds for one course the last one becomes the last play, while firstPlay keeps the earliest
// start.
void AccountStore::seedLastPlay(CourseState &state, const LastPlaySeed &seed)
{
    const LessonDef *lesson = findLesson(*state.def, seed.lessonId);
    const ChapterDef *chapter = lesson ? findChapter(*lesson, seed.chapterId) : nullptr;
    if (!chapter)
        return;
    // Both times count back from the first start. With a start at 12:00, hoursAgo 2 and
    // watchedMinutes 20, the finish is 10:00 and the start 09:40.
    const QDateTime finish = m_startedAt.addSecs(qint64(-seed.hoursAgo * 3600));
    const QDateTime start = finish.addSecs(qint64(-seed.watchedMinutes) * 60);
    Json rec = Json::object();
    rec["course_id"] = state.def->id;
    rec["lesson_id"] = lesson->id;
    rec["chapter_id"] = chapter->id;
    rec["chapter_video_path"] = json::str(streamUrl(chapter->stream));
    rec["lesson_color_code"] = lesson->color;
    rec["start_datetime"] = json::str(dateTimeText(start));
    rec["finish_datetime"] = json::str(dateTimeText(finish));
    // The position loses its fraction, so 83.9 becomes 83, sent as the number 83 or as the text
    // "83" depending on the seed.
    const qint64 whole = qint64(std::floor(seed.position));
    rec["vdo_second"] = seed.positionAsText ? Json(std::to_string(whole)) : Json(whole);
    rec["device_info"] = deviceInfo(seed.position).dump();
    state.lastPlay = std::move(rec);
    if (!state.firstPlay || *state.firstPlay > start)
        state.firstPlay = start;
}

} // namespace varnelo::demo
