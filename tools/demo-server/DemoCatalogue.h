#pragma once
// The demo data: accounts, their courses with lessons and chapters, the lesson documents
// and the last-play records an account starts with. Plain values, no state: the account
// store keeps what changes (quota spent, sessions, last plays).

#include "core/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnelo::demo {

struct ChapterDef
{
    std::string id;
    std::string name;
    std::string stream;         // folder under <media>/hls; empty: the chapter has no video address
    std::string fileCode;       // chapter_vdo_file_code
    Json length;                // integer, real or text seconds, or null: the service is loose here
    std::string videoCoverPath; // path on the API origin; empty for none
};

struct LessonDef
{
    std::string id;
    Json name; // usually text; some lessons carry a number
    std::string levelAbbr;
    std::string levelName;
    std::string color;
    std::string lightColor;
    std::string printCode;  // empty: no print document
    std::string tabletCode; // empty: no tablet document
    bool hasChapterList = true;
    std::vector<ChapterDef> chapters;
};

struct CourseDef
{
    std::string id;
    std::string name;
    std::string color;
    int playLengthSeconds = 0;
    int playLeftSeconds = 0; // at server start
    int expiresInDays = 0;   // from server start; negative: already expired
    int createdDaysAgo = 0;
    bool unlimited = false; // buffet courses are not metered
    std::vector<LessonDef> lessons;
};

struct LastPlaySeed
{
    std::string courseId;
    std::string lessonId;
    std::string chapterId;
    double hoursAgo = 0;         // when that viewing finished
    int watchedMinutes = 0;      // how long it lasted
    double position = 0;         // seconds into the chapter's video
    bool positionAsText = false; // the service sometimes sends vdo_second as text
};

// What an account's replies carry beyond its plain records: a service that sends markup,
// numbers out of all range and addresses with credentials, for trying the client against it.
struct ReplyEdits
{
    Json login = nullptr;        // a JSON merge patch of the whole login reply
    Json events = nullptr;       // a merge patch of the top level of every SYNC and PLAYING reply
    Json courseRecord = nullptr; // a merge patch of every course object and course status record
    std::string videoUserInfo;   // "user:password" put into every chapter's video address
};

struct AccountDef
{
    std::string username;
    std::string studentId;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string mobile;
    // PBKDF2-HMAC-SHA256 of the password, hex; see Credentials.
    std::string passwordSaltHex;
    std::string passwordHashHex;
    std::vector<std::string> courseIds; // in this order; course_index = position + 1
    std::vector<LastPlaySeed> lastPlays;
    ReplyEdits edits;
};

enum class DocumentType { Print, Tablet };

const std::vector<CourseDef> &courses();
const std::vector<AccountDef> &accounts();
const CourseDef *findCourse(std::string_view id);
const LessonDef *findLesson(const CourseDef &course, std::string_view lessonId);
const ChapterDef *findChapter(const LessonDef &lesson, std::string_view chapterId);

// Every HLS stream folder and document that the catalogue refers to, for the start-up check
// against the media directory.
std::vector<std::string> streamNames();
struct DocumentRef
{
    std::string code;
    DocumentType type;
};
std::vector<DocumentRef> documents();

// Whole seconds of a chapter length value as the client reads it; 0 when unreadable.
int lengthSeconds(const Json &length);

} // namespace varnelo::demo
