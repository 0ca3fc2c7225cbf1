#pragma once
// Everything about the accounts that changes while the server runs: the one live session
// per account, the viewing quota left per course and the last-play records. Shared by the
// server's worker threads, so every operation takes the store's lock. With a state file, every
// change is written through before it is answered, and a new store on the same file starts
// where the last one stopped.

#include "DemoCatalogue.h"
#include "StateFile.h"

#include "core/Json.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnelo::demo {

class AccountStore
{
public:
    using SteadyClock = std::chrono::steady_clock;

    // Reports further apart than this start a new viewing run: the gap is not charged.
    static constexpr std::chrono::seconds kMaxChargedGap{30};

    // baseUrl: the API origin, for the chapters' stream addresses. now: the monotonic clock
    // that quota spending is measured with. state: where the sessions, quota and last plays
    // are kept across restarts; none keeps them in memory only.
    explicit AccountStore(QString baseUrl, std::function<SteadyClock::time_point()> now = SteadyClock::now,
                          std::unique_ptr<StateFile> state = nullptr);

    struct LoginResult
    {
        Json data;                         // the user record of the login reply
        bool replacedSession = false;      // another device was logged in and is now logged out
        const ReplyEdits *edits = nullptr; // what the account's replies carry beyond their records
    };
    // Checks the password and opens a new session with a new token; nullopt when the user
    // name or password is wrong.
    std::optional<LoginResult> login(const std::string &username, const std::string &password);

    enum class Status { Ok, StaleSession, UnknownCourse };
    enum class Command { None, Logout, TimesUp, Expired };
    struct EventResult
    {
        Status status = Status::StaleSession;
        Command command = Command::None;
        Json courses = Json::array();      // course status records; the first carries the token
        qint64 chargedMs = 0;              // quota spent by this report
        const ReplyEdits *edits = nullptr; // the account's, when the session is known
    };
    EventResult sync(const std::string &studentId, const std::string &token, const std::string &courseId);
    // A playback report: spends quota and, when it carries a position, records the last play.
    EventResult playing(const std::string &studentId, const std::string &token, const std::string &courseId,
                        const std::optional<std::string> &lessonId, const std::optional<std::string> &chapterId,
                        const std::string &deviceInfoText, std::optional<double> position);
    // Ends the session when token is its current one (status Ok); otherwise changes nothing.
    EventResult logout(const std::string &studentId, const std::string &token);

    struct LastPlayResult
    {
        Status status = Status::StaleSession;
        Json record = Json::object(); // empty when the course was never watched
    };
    LastPlayResult lastPlay(const std::string &studentId, const std::string &token, const std::string &courseId);

    enum class DocumentAccess { Ok, StaleSession, NotFound };
    // Whether token is a live session whose courses hold that document.
    DocumentAccess documentAccess(const std::string &token, const std::string &code, DocumentType type);

    // Local "YYYY-MM-DD HH:MM:SS", the service's date-time form.
    static QString dateTimeText(const QDateTime &t);

private:
    struct CourseState
    {
        const CourseDef *def = nullptr;
        int index = 0;
        qint64 playLeftMs = 0;
        std::optional<QDateTime> firstPlay;
        std::optional<SteadyClock::time_point> lastPlaying;
        std::optional<SteadyClock::time_point> lastPlayUpdated;
        Json lastPlay = Json::object();
    };
    struct Account
    {
        const AccountDef *def = nullptr;
        std::string token; // empty: no live session
        std::vector<CourseState> courses;
    };

    Account *session(const std::string &studentId, const std::string &token);
    CourseState *courseOf(Account &account, const std::string &courseId);
    QDateTime expiration(const CourseDef &course) const;
    bool isExpired(const CourseDef &course, const QDateTime &now) const;
    Json statusList(const Account &account, const QDateTime &now) const;
    Json courseObject(const CourseState &state, const QDateTime &now, const ReplyEdits &edits) const;
    Json lessonObject(const LessonDef &lesson, const ReplyEdits &edits) const;
    // userInfo: "user:password" put before the host; empty for none.
    QString streamUrl(const std::string &stream, const std::string &userInfo = {}) const;
    void seedLastPlay(CourseState &state, const LastPlaySeed &seed);
    void restore(const StateFile::Saved &saved);
    void saveSession(const Account &account);
    void saveCourse(const Account &account, const CourseState &course);

    mutable std::mutex m_mutex;
    std::vector<Account> m_accounts;
    QString m_baseUrl;
    QDateTime m_startedAt;
    std::function<SteadyClock::time_point()> m_now;
    std::unique_ptr<StateFile> m_state;
};

} // namespace varnelo::demo
