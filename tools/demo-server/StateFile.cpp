/*
 * Stores the start time, the live sessions and the state of each student's courses in three SQLite
 * tables. StateFile::open sets up the connection and tables and does a trial load before handing
 * the object out; after that, load reads everything at once and each save method writes with a
 * single statement. Errors from the save methods surface as exceptions through fail, while open
 * turns them into a null result and a message. The helpers for text and times are shared by
 * reading and writing, so their formats have to change together.
 */
#include "StateFile.h"

#include <sqlite3.h>

#include <stdexcept>

namespace varnelo::demo {

namespace {

// A prepared statement, finalized however its use ends.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    // Finalizing a null statement does nothing. A Statement must not be copied, since both copies
    // would finalize the same handle.
    ~Statement() { sqlite3_finalize(stmt); }
    operator sqlite3_stmt *() const { return stmt; }
};

void bindText(sqlite3_stmt *stmt, int index, const std::string &text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because callers pass
    // temporaries such as the result of timeText that are gone before sqlite3_step runs.
    // Parameters count from 1, whereas result columns count from 0.
    sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt *stmt, int index)
{
    // The text is fetched before its size, so that the byte count refers to the UTF-8 form. An SQL
    // NULL comes back as an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
    return text ? std::string(text, size_t(sqlite3_column_bytes(stmt, index))) : std::string();
}

// Times are kept in UTC with milliseconds, read back as local time.
std::string timeText(const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

std::optional<QDateTime> timeOf(const std::string &text)
{
    // This is how a NULL first_play turns back into "no value"; text that does not parse as a time
    // is treated the same way.
    if (text.empty())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    return t.isValid() ? std::optional(t.toLocalTime()) : std::nullopt;
}

} // namespace

std::unique_ptr<StateFile> StateFile::open(const QString &path, QString *error)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite normally returns a handle even when opening fails: it carries the message and
        // still has to be closed. Without one, the message comes from the result code, and closing
        // null does nothing.
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // Takes ownership before the first statement runs, so that a throw below closes the
    // connection. The constructor is private, which rules out std::make_unique.
    std::unique_ptr<StateFile> file(new StateFile(db));
    try {
        // A second server on the same file waits for the other's write instead of failing.
        sqlite3_busy_timeout(db, 5000);
        // This statement already touches the file, so the busy timeout has to be in place before
        // it.
        file->exec("PRAGMA journal_mode=WAL");
        file->exec("PRAGMA synchronous=FULL");
        file->exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        file->exec("CREATE TABLE IF NOT EXISTS sessions (student_id TEXT PRIMARY KEY, token TEXT NOT NULL)");
        // The key over both ids allows one row per student and course, which is what lets
        // saveCourse replace a row instead of adding a second one.
        file->exec("CREATE TABLE IF NOT EXISTS courses (student_id TEXT NOT NULL, course_id TEXT NOT NULL,"
                   " play_left_ms INTEGER NOT NULL, first_play TEXT, last_play TEXT NOT NULL,"
                   " PRIMARY KEY (student_id, course_id))");
        // Reading it now tells a file that is not a database before the server listens.
        file->load();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
    return file;
}

StateFile::StateFile(sqlite3 *db)
    : m_db(db)
{ }

StateFile::~StateFile() { sqlite3_close(m_db); }

void StateFile::fail(const char *what)
{
    // The message is read while the failed statement still exists; its finalizer runs only once
    // the exception unwinds the caller.
    throw std::runtime_error(std::string("state file: ") + what + ": " + sqlite3_errmsg(m_db));
}

void StateFile::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

// The caller owns the result and should put it into a Statement at once. On failure SQLite leaves
// stmt null, so there is nothing to release before the throw.
sqlite3_stmt *StateFile::prepare(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(sql);
    return stmt;
}

StateFile::Saved StateFile::load()
{
    Saved saved;
    {
        // A new file has no such row, and startedAt then stays empty. The inner block finalizes
        // this statement before the next one is prepared.
        Statement s{prepare("SELECT value FROM meta WHERE key = 'started_at'")};
        if (sqlite3_step(s) == SQLITE_ROW)
            saved.startedAt = timeOf(columnText(s, 0));
    }
    {
        Statement s{prepare("SELECT student_id, token FROM sessions")};
        while (sqlite3_step(s) == SQLITE_ROW)
            saved.tokens[columnText(s, 0)] = columnText(s, 1);
    }
    Statement s{prepare("SELECT student_id, course_id, play_left_ms, first_play, last_play FROM courses")};
    // The last result is kept to tell the end of the rows (SQLITE_DONE) from a read error, which
    // would otherwise pass for a shorter list.
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Course c;
        c.studentId = columnText(s, 0);
        c.courseId = columnText(s, 1);
        c.playLeftMs = sqlite3_column_int64(s, 2);
        c.firstPlay = timeOf(columnText(s, 3));
        // A record that is not a JSON object is read as an empty one, meaning never watched, so
        // one damaged record does not make the load fail.
        const std::optional<Json> record = json::parseObject(QByteArray::fromStdString(columnText(s, 4)));
        c.lastPlay = record ? *record : Json::object();
        saved.courses.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE)
        fail("reading the courses");
    return saved;
}

void StateFile::saveStartedAt(const QDateTime &startedAt)
{
    Statement s{prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('started_at', ?1)")};
    bindText(s, 1, timeText(startedAt));
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("saving the start time");
}

void StateFile::saveSession(const std::string &studentId, const std::string &token)
{
    // An empty token selects the DELETE, which has only the first parameter; that is why the
    // second bind below depends on the same test. Deleting a row that does not exist also ends in
    // SQLITE_DONE.
    Statement s{prepare(token.empty() ? "DELETE FROM sessions WHERE student_id = ?1"
                                      : "INSERT OR REPLACE INTO sessions (student_id, token) VALUES (?1, ?2)")};
    bindText(s, 1, studentId);
    if (!token.empty())
        bindText(s, 2, token);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("saving a session");
}

void StateFile::saveCourse(const Course &course)
{
    // Replaces the whole row, so the caller must pass the complete course: one given without
    // firstPlay erases a first play stored before.
    Statement s{prepare("INSERT OR REPLACE INTO courses (student_id, course_id, play_left_ms, first_play, last_play)"
                        " VALUES (?1, ?2, ?3, ?4, ?5)")};
    bindText(s, 1, course.studentId);
    bindText(s, 2, course.courseId);
    sqlite3_bind_int64(s, 3, course.playLeftMs);
    if (course.firstPlay)
        bindText(s, 4, timeText(*course.firstPlay));
    else
        sqlite3_bind_null(s, 4);
    bindText(s, 5, json::dumpUtf8(course.lastPlay).toStdString());
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("saving a course");
}

} // namespace varnelo::demo
