#pragma once
// The account store's state on disk, so that a restart of the demo server keeps everybody
// logged in, with the quota they have left and where they stopped. An SQLite database in WAL
// mode with synchronous=FULL: every write is its own committed transaction, so a crash (even a
// kill -9) loses nothing that was answered, and never leaves half a write behind.
// Not thread-safe: the account store calls it under its own lock.

#include "core/Json.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace varnelo::demo {

class StateFile
{
public:
    struct Course
    {
        std::string studentId;
        std::string courseId;
        qint64 playLeftMs = 0;
        std::optional<QDateTime> firstPlay;
        Json lastPlay = Json::object(); // empty: never watched
    };
    struct Saved
    {
        std::optional<QDateTime> startedAt;        // when the server first ran on this file
        std::map<std::string, std::string> tokens; // student id -> live session's token
        std::vector<Course> courses;
    };

    // Opens the file, creating it and its tables when new; nullptr with error set on failure.
    static std::unique_ptr<StateFile> open(const QString &path, QString *error);
    ~StateFile();
    StateFile(const StateFile &) = delete;
    StateFile &operator=(const StateFile &) = delete;

    Saved load();
    // Each throws std::runtime_error when the write did not reach the disk.
    void saveStartedAt(const QDateTime &startedAt);
    // An empty token: the account has no live session.
    void saveSession(const std::string &studentId, const std::string &token);
    void saveCourse(const Course &course);

private:
    explicit StateFile(sqlite3 *db);
    void exec(const char *sql);
    sqlite3_stmt *prepare(const char *sql);
    [[noreturn]] void fail(const char *what);

    sqlite3 *m_db = nullptr;
};

} // namespace varnelo::demo
