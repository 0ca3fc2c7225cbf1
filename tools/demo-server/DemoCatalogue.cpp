/*
 * Builds the demo server's fixed courses and accounts in memory and answers lookups on them. Small
 * builders for chapters, lessons and courses feed three course lists, which buildCourses joins;
 * buildAccounts runs the same list builders again just to collect ids, so an account refers to its
 * courses by id text. courses() and accounts() each build their list on the first call and keep it
 * until the program ends, so pointers into the catalogue stay valid. Ids written by hand in last
 * plays and edits have to match the course tables character for character.
 */
#include "DemoCatalogue.h"

#include <cmath>
#include <set>

namespace varnelo::demo {

namespace {

// The three test streams that scripts/make-demo-media generates, and their lengths.
const std::string kStreamA = "chapter-a"; // 60 s
const std::string kStreamB = "chapter-b"; // 45 s
const std::string kStreamC = "chapter-c"; // 90 s

// The length is given apart from the stream and kept as raw Json, so a chapter can carry an
// integer, a real, text or null exactly as written; lengthSeconds turns it into seconds later. An
// empty stream still gets a file code: S1-C3 has "vdo-S1-C3" and no stream.
ChapterDef chapter(std::string id, std::string name, const std::string &stream, Json length)
{
    ChapterDef c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.stream = stream;
    // Reads c.id and not the parameter, which has been moved from by now and may be empty.
    c.fileCode = "vdo-" + c.id;
    c.length = std::move(length);
    return c;
}

// The name is Json because one lesson is named by the number 42. Document codes and the
// chapter-list flag keep their defaults here; withDocuments or the caller changes them afterwards.
LessonDef lesson(std::string id, Json name, std::string abbr, std::string level, std::string color, std::string light,
                 std::vector<ChapterDef> chapters)
{
    LessonDef l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.levelAbbr = std::move(abbr);
    l.levelName = std::move(level);
    l.color = std::move(color);
    l.lightColor = std::move(light);
    l.chapters = std::move(chapters);
    return l;
}

// Takes the lesson by value and returns it, so the call can wrap lesson() inside an initializer
// list. An empty code means the lesson has no document of that type, and documents() skips it.
LessonDef withDocuments(LessonDef l, std::string printCode, std::string tabletCode)
{
    l.printCode = std::move(printCode);
    l.tabletCode = std::move(tabletCode);
    return l;
}

// Two plain lessons of two chapters each, for the courses that only need to exist.
std::vector<LessonDef> twoLessons(const std::string &prefix, const std::string &abbr, const std::string &level,
                                  const std::string &color, const std::string &light, const std::string &topic1,
                                  const std::string &topic2)
{
    // Every id grows from the prefix, so each course needs a prefix of its own: "BUF" gives BUF-L1
    // and BUF-L2, with chapters such as BUF-L2-C1, which a last play names. The lengths 60, 45, 90
    // and 60 follow the streams beside them and have to change with them.
    return {
        lesson(prefix + "-L1", "บทที่ 1: " + topic1, abbr, level, color, light,
               {chapter(prefix + "-L1-C1", "ตอนที่ 1 แนวคิดหลัก", kStreamA, 60),
                chapter(prefix + "-L1-C2", "ตอนที่ 2 ตัวอย่าง", kStreamB, 45)}),
        lesson(prefix + "-L2", "บทที่ 2: " + topic2, abbr, level, color, light,
               {chapter(prefix + "-L2-C1", "ตอนที่ 1 แนวคิดหลัก", kStreamC, 90),
                chapter(prefix + "-L2-C2", "ตอนที่ 2 แบบฝึกหัด", kStreamA, 60)}),
    };
}

// The four numbers in the middle are all int, so swapped arguments still compile. Quotas are in
// seconds, and a negative expiresInDays means the course has already ended. There is no parameter
// for unlimited; callers set it on the returned object.
CourseDef course(std::string id, std::string name, std::string color, int length, int left, int expiresInDays,
                 int createdDaysAgo, std::vector<LessonDef> lessons)
{
    CourseDef c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.color = std::move(color);
    c.playLengthSeconds = length;
    c.playLeftSeconds = left;
    c.expiresInDays = expiresInDays;
    c.createdDaysAgo = createdDaysAgo;
    c.lessons = std::move(lessons);
    return c;
}

constexpr int kHour = 3600;
// Ids from this count are padded to four digits, so up to 9999 courses keep ids of equal length.
constexpr int kManyCourses = 1000;
// These three multiply: 200 * 25 * 8 makes 40000 chapters in 5000 lessons, so a small change to
// one of them moves the reply size a lot.
constexpr int kBigCourses = 200;
constexpr int kBigLessons = 25;
constexpr int kBigChapters = 8;

// The hand-made courses of the demo account: every kind of course and every odd shape.
std::vector<CourseDef> buildDemoCourses()
{
    // course(id, name, colour, quota s, quota left s, expires in days, created days ago, lessons)
    std::vector<CourseDef> all;

    // Physics: lessons and chapters stand in an order their ids would not sort to, and the
    // chapter lengths come as integer, real and text, as the service sends them.
    all.push_back(course(
        "PHY-M4-BASIC", "ฟิสิกส์ ม.4 ปูพื้นฐาน (Physics Basic)", "#7b1fa2", 40 * kHour, 31 * kHour + 1234, 180, 60,
        {withDocuments(lesson("L0102", "บทที่ 1: การเคลื่อนที่แนวตรง", "M4", "มัธยมศึกษาปีที่ 4", "#7b1fa2", "#f3e5f5",
                              {chapter("C0201", "ตอนที่ 1 ความเร็วและอัตราเร็ว", kStreamA, 60),
                               chapter("C0105", "ตอนที่ 2 ความเร่ง", kStreamB, 44.6),
                               chapter("C0110", "ตอนที่ 3 โจทย์ตัวอย่าง", kStreamC, "90")}),
                       "phy4-l1-print", "phy4-l1-tablet"),
         withDocuments(lesson("L0101", "บทที่ 2: แรงและกฎการเคลื่อนที่ของนิวตัน", "M4", "มัธยมศึกษาปีที่ 4", "#7b1fa2", "#f3e5f5",
                              {chapter("C0302", "ตอนที่ 1 กฎข้อที่หนึ่ง", kStreamA, 60),
                               chapter("C0301", "ตอนที่ 2 กฎข้อที่สอง", kStreamB, " 45.0 ")}),
                       "phy4-l2-print", "")}));

    // Mixed length forms again: 89.5 becomes 90 in lengthSeconds, because lround takes halves away
    // from zero. The first lesson has both documents and the second none. The first lesson's codes
    // are also used by every lesson of the big course list.
    all.push_back(
        course("MATH-M5-DRILL", "คณิตศาสตร์ ม.5 ตะลุยโจทย์", "#c62828", 30 * kHour, 12 * kHour, 120, 90,
               {withDocuments(lesson("M5-L1", "บทที่ 1: ลำดับและอนุกรม", "M5", "มัธยมศึกษาปีที่ 5", "#c62828", "#ffebee",
                                     {chapter("M5-L1-C1", "ตอนที่ 1 ลำดับเลขคณิต", kStreamA, 60),
                                      chapter("M5-L1-C2", "ตอนที่ 2 อนุกรมเรขาคณิต", kStreamC, 89.5)}),
                              "math5-l1-print", "math5-l1-tablet"),
                lesson("M5-L2", "บทที่ 2: แคลคูลัสเบื้องต้น", "M5", "มัธยมศึกษาปีที่ 5", "#c62828", "#ffebee",
                       {chapter("M5-L2-C1", "ตอนที่ 1 ลิมิต", kStreamB, 45),
                        chapter("M5-L2-C2", "ตอนที่ 2 อนุพันธ์", kStreamA, "60")})}));

    // Little quota left, so that watching shows the spent-quota path within a minute: less than
    // the shortest chapter, so the video cannot end before the quota does.
    all.push_back(
        course("BIO-M6-SUM", "ชีววิทยา ม.6 สรุปเข้ม", "#558b2f", 20 * kHour, 30, 60, 30,
               twoLessons("BIO6", "M6", "มัธยมศึกษาปีที่ 6", "#558b2f", "#f1f8e9", "เซลล์และการแบ่งเซลล์", "พันธุศาสตร์")));

    // The demohostile account lists this course and overrides its name and days left by id, so
    // renaming CHEM-M4-INT means changing both places there.
    all.push_back(
        course("CHEM-M4-INT", "เคมี ม.4 Chemistry Intensive", "#ff8f00", 25 * kHour, 20 * kHour, 200, 20,
               twoLessons("CHEM4", "M4", "มัธยมศึกษาปีที่ 4", "#ff8f00", "#fff8e1", "อะตอมและตารางธาตุ", "พันธะเคมี")));

    {
        // Unit 2 is listed before Unit 1 on purpose of order: the vector's order is the lesson
        // order here, not the id order. U2 has no documents and U1 has only a tablet one.
        CourseDef english =
            course("ENG-GRAMMAR", "English Grammar Essentials", "#1565c0", 15 * kHour, 9 * kHour, 150, 45,
                   {lesson("U2", "Unit 2: Tenses", "ALL", "All levels", "#1565c0", "#e3f2fd",
                           {chapter("U2-C1", "Present and past", kStreamA, 60),
                            chapter("U2-C2", "Perfect tenses", kStreamC, 90)}),
                    withDocuments(lesson("U1", "Unit 1: Parts of Speech", "ALL", "All levels", "#1565c0", "#e3f2fd",
                                         {chapter("U1-C1", "Nouns and pronouns", kStreamB, 45),
                                          chapter("U1-C2", "Verbs and adjectives", kStreamA, 60)}),
                                  "", "eng-u1-tablet")});
        // Goes by position, not id: lessons[0] is U2 because it is listed first. Putting U1 in
        // front would hang this cover on U1-C1.
        english.lessons[0].chapters[0].videoCoverPath = "/media/covers/U2-C1.jpg";
        all.push_back(std::move(english));
    }

    all.push_back(
        course("THAI-M3-BASIC", "ภาษาไทย ม.3 หลักภาษาพื้นฐาน", "#4527a0", 20 * kHour, 18 * kHour, 240, 10,
               twoLessons("THAI3", "M3", "มัธยมศึกษาปีที่ 3", "#4527a0", "#ede7f6", "ชนิดของคำ", "ประโยคและการเรียบเรียง")));
    all.push_back(course("SOC-M6-MOCK", "สังคมศึกษา ม.6 Mock Exam", "#616161", 10 * kHour, 10 * kHour, 90, 5,
                         twoLessons("SOC6", "M6", "มัธยมศึกษาปีที่ 6", "#616161", "#f5f5f5", "เศรษฐศาสตร์", "ภูมิศาสตร์")));
    all.push_back(
        course("TGAT-MOCK", "TGAT ความถนัดทั่วไป Mock Test", "#283593", 12 * kHour, 11 * kHour, 100, 15,
               twoLessons("TGAT", "M6", "มัธยมศึกษาปีที่ 6", "#283593", "#e8eaf6", "การคิดอย่างมีเหตุผล", "สมรรถนะการทำงาน")));
    all.push_back(
        course("TPAT1-DRILL", "TPAT 1 ความถนัดแพทย์ ตะลุยโจทย์", "#d84315", 12 * kHour, 12 * kHour, 100, 15,
               twoLessons("TPAT1", "M6", "มัธยมศึกษาปีที่ 6", "#d84315", "#fbe9e7", "เชาวน์ปัญญา", "จริยธรรมการแพทย์")));
    // Exam names appear both with a space ("TPAT 1") and without ("TPAT3"), so matching on course
    // names meets both spellings.
    all.push_back(
        course("TPAT3-SUM", "TPAT3 ความถนัดวิศวกรรม (Summary)", "#00838f", 12 * kHour, 6 * kHour, 100, 15,
               twoLessons("TPAT3", "M6", "มัธยมศึกษาปีที่ 6", "#00838f", "#e0f7fa", "มิติสัมพันธ์", "ความรู้ทางวิศวกรรม")));
    all.push_back(course("TPAT4-ARCH", "TPAT 4 ความถนัดสถาปัตยกรรม", "#ad1457", 12 * kHour, 12 * kHour, 100, 15,
                         twoLessons("TPAT4", "M6", "มัธยมศึกษาปีที่ 6", "#ad1457", "#fce4ec", "การวาดเส้น", "การออกแบบ")));
    all.push_back(
        course("TPAT5-TEACH", "TPAT 5 ความถนัดครู", "#4e342e", 12 * kHour, 12 * kHour, 100, 15,
               twoLessons("TPAT5", "M6", "มัธยมศึกษาปีที่ 6", "#4e342e", "#efebe9", "ความเป็นครู", "การจัดการเรียนรู้")));
    all.push_back(
        course("NETSAT-LANG", "NETSAT ภาษาและการคิด", "#2e7d32", 12 * kHour, 12 * kHour, 100, 15,
               twoLessons("NETSAT", "M6", "มัธยมศึกษาปีที่ 6", "#2e7d32", "#e8f5e9", "การอ่านจับใจความ", "การคิดเชิงตรรกะ")));
    // The level name covers a whole school stage while the abbreviation stays M4, so neither can
    // be worked out from the other. The review and buffet courses do the same.
    all.push_back(course("OLYMPIC-CAMP", "สอวน. ค่ายโอลิมปิกวิชาการ", "#1976d2", 30 * kHour, 29 * kHour, 300, 40,
                         twoLessons("OLY", "M4", "มัธยมศึกษาตอนปลาย", "#1976d2", "#e3f2fd", "ทฤษฎีจำนวน", "การจัดหมู่")));
    all.push_back(
        course("REVIEW-JH", "ทบทวนบทเรียน ม.ต้น (Review)", "#00695c", 8 * kHour, 7 * kHour, 60, 25,
               twoLessons("REV", "M3", "มัธยมศึกษาตอนต้น", "#00695c", "#e0f2f1", "สรุปเนื้อหาเทอม 1", "สรุปเนื้อหาเทอม 2")));

    {
        // Built as a named object because the unlimited flag has to be set after course() returns.
        // The quota is still a real number: 9999 * 3600 = 35996400 seconds, well within an int.
        CourseDef buffet =
            course("BUFFET-SH", "บุฟเฟ่ต์ ทุกวิชา ม.ปลาย (Buffet)", "#ef6c00", 9999 * kHour, 9999 * kHour, 365, 100,
                   twoLessons("BUF", "M6", "มัธยมศึกษาตอนปลาย", "#ef6c00", "#fff3e0", "รวมวิชาวิทย์", "รวมวิชาศิลป์"));
        buffet.unlimited = true;
        all.push_back(std::move(buffet));
    }

    {
        // The odd shapes the service produces: a lesson named by a number, a lesson without
        // a chapter list, a chapter with a file code but no address, one without a length.
        CourseDef other =
            course("STUDY-SKILLS", "Study Skills & Note Taking", "#388e3c", 6 * kHour, 5 * kHour, 45, 12,
                   {lesson("S1", "Lesson 1: Planning your week", "ALL", "All levels", "#388e3c", "#e8f5e9",
                           {chapter("S1-C1", "Setting goals", kStreamA, 60),
                            chapter("S1-C2", "Time blocks", kStreamB, nullptr),
                            chapter("S1-C3", "Coming soon", "", "not yet")}),
                    lesson("S42", 42, "ALL", "All levels", "#388e3c", "#e8f5e9",
                           {chapter("S42-C1", "Cornell notes", kStreamC, 90)}),
                    lesson("S9", "Lesson 3: Extra reading", "ALL", "All levels", "#388e3c", "#e8f5e9", {})});
        // The flag, not the empty vector, marks the chapter list as absent. Index 2 is S9, so a
        // lesson inserted before it would need a new index here.
        other.lessons[2].hasChapterList = false;
        all.push_back(std::move(other));
    }

    // An expired course and one whose quota is spent: both land in the expired section.
    all.push_back(course("PHY-M5-OLD", "ฟิสิกส์ ม.5 เทอม 2 สรุปเข้ม", "#6a1b9a", 30 * kHour, 14 * kHour, -12, 400,
                         twoLessons("PHY5", "M5", "มัธยมศึกษาปีที่ 5", "#6a1b9a", "#f3e5f5", "ไฟฟ้าสถิต", "ไฟฟ้ากระแส")));
    // Only the quota is spent here, with 150 days still to run. The course above is the reverse:
    // 14 hours are left, but it ended 12 days ago.
    all.push_back(course("MATH-M6-ENT", "คณิตศาสตร์ ม.6 Entrance Intensive", "#b71c1c", 20 * kHour, 0, 150, 200,
                         twoLessons("MATH6", "M6", "มัธยมศึกษาปีที่ 6", "#b71c1c", "#ffebee", "ความน่าจะเป็น", "สถิติ")));
    return all;
}

// Pads with zeros on the left and never cuts: 7 with four digits gives "0007", while 12345 stays
// whole. The size test is needed because the subtraction is unsigned and would wrap to a huge
// count for a number that is too long.
std::string numbered(const char *prefix, int n, int digits)
{
    std::string number = std::to_string(n);
    if (int(number.size()) < digits)
        number.insert(0, size_t(digits) - number.size(), '0');
    return prefix + number;
}

// A long course list to search and filter in: every subject of the filter chips in every kind
// of section, a few expired, spent or unlimited among them; two short lessons each.
std::vector<CourseDef> buildManyCourses()
{
    struct Subject
    {
        const char *name;
        const char *code;
        const char *color;
        const char *light;
    };
    // The table's length drives the arithmetic below through std::size, so adding or removing a
    // row gives most courses another subject, kind or set number under the same id.
    static const Subject subjects[] = {
        {"ฟิสิกส์", "PHY", "#7b1fa2", "#f3e5f5"},
        {"คณิตศาสตร์", "MATH", "#c62828", "#ffebee"},
        {"ชีววิทยา", "BIO", "#558b2f", "#f1f8e9"},
        {"เคมี", "CHEM", "#ff8f00", "#fff8e1"},
        {"ภาษาอังกฤษ", "ENG", "#1565c0", "#e3f2fd"},
        {"ภาษาไทย", "THAI", "#4527a0", "#ede7f6"},
        {"สังคมศึกษา", "SOC", "#616161", "#f5f5f5"},
        {"TGAT ความถนัดทั่วไป", "TGAT", "#283593", "#e8eaf6"},
        {"TPAT 1 ความถนัดแพทย์", "TPAT1", "#d84315", "#fbe9e7"},
        {"TPAT 3 ความถนัดวิศวกรรม", "TPAT3", "#00838f", "#e0f7fa"},
        {"TPAT 4 ความถนัดสถาปัตยกรรม", "TPAT4", "#ad1457", "#fce4ec"},
        {"TPAT 5 ความถนัดครู", "TPAT5", "#4e342e", "#efebe9"},
        {"NETSAT ภาษาและการคิด", "NETSAT", "#2e7d32", "#e8f5e9"},
        {"สอวน. ค่ายโอลิมปิก", "OLY", "#1976d2", "#e3f2fd"},
        {"ทบทวนบทเรียน", "REV", "#00695c", "#e0f2f1"},
    };
    // One per section of the course list, and one that names none.
    static const char *const kinds[] = {"ปูพื้นฐาน", "สรุปเข้ม", "ตะลุยโจทย์", "Mock Test", "คอร์สเสริม"};
    // The level goes by n % 3. Since 15 subjects divide evenly by 3, each subject keeps one level:
    // physics at index 0 is always ม.4 and maths at index 1 always ม.5.
    static const char *const levels[] = {"ม.4", "ม.5", "ม.6"};

    std::vector<CourseDef> all;
    all.reserve(kManyCourses);
    // Everything comes from n and nothing is random, so the catalogue and the account's id list
    // agree although each builds its own copy, and last plays can name fixed ids.
    for (int n = 0; n < kManyCourses; ++n) {
        // The subject changes with every course and the kind after each full round of 15, so all
        // 75 pairs appear before any repeats. For n = 17 the subject is 17 % 15 = 2 (biology), the
        // kind is 17 / 15 = 1 (สรุปเข้ม), and the set number in the name is 2.
        const Subject &subject = subjects[n % std::size(subjects)];
        const char *kind = kinds[(n / int(std::size(subjects))) % std::size(kinds)];
        const std::string id = numbered("MANY-", n + 1, 4);
        const std::string name = std::string(subject.name) + " " + levels[n % 3] + " " + kind + " ชุดที่ "
                                 + std::to_string(n / int(std::size(subjects)) + 1);
        // Quotas run from 10 to 39 hours.
        const int quota = (10 + n % 30) * kHour;
        // The used part is a remainder below the quota, so at least one second is left. For n = 1
        // the quota is 39600, 977 are used and 38623 remain. The largest product, 999 * 977, fits
        // in an int.
        int left = quota - (n * 977) % quota;
        int expiresInDays = 30 + (n * 37) % 300;
        // Before this the days run from 30 to 329. Every 50th course is expired instead, by 10 or
        // 20 days: n = 49 gives -(1 + 9) = -10. Every 40th has no quota left. Both tests hold at n
        // = 199, 399 and so on up to 999, and the else makes those expired only, with their quota
        // untouched.
        if (n % 50 == 49)
            expiresInDays = -(1 + n % 20); // expired
        else if (n % 40 == 39)
            left = 0; // quota spent
        // The course id doubles as the lesson prefix, which yields ids such as MANY-0017-L2-C1.
        // The level digit uses the same n % 3 as the name, so 4, 5 and 6 agree with it.
        CourseDef c = course(id, name, subject.color, quota, left, expiresInDays, 5 + n % 200,
                             twoLessons(id, "M" + std::to_string(4 + n % 3),
                                        std::string("มัธยมศึกษาปีที่ ") + std::to_string(4 + n % 3), subject.color,
                                        subject.light, "แนวคิดหลัก", "โจทย์ฝึกหัด"));
        // Ten courses, n = 7, 107 up to 907, become unlimited. None of them meets the expired or
        // spent tests above, so no unlimited course is also closed. Only the name and quotas are
        // replaced; id, lessons and days stay.
        if (n % 100 == 7) {
            c.name = std::string("บุฟเฟ่ต์ ") + subject.name + " ทุกบท ชุดที่ " + std::to_string(n / 100 + 1);
            c.unlimited = true;
            c.playLengthSeconds = c.playLeftSeconds = 9999 * kHour;
        }
        all.push_back(std::move(c));
    }
    return all;
}

// A login reply of several megabytes: 200 courses of 25 lessons of 8 chapters, every lesson
// with its two documents.
std::vector<CourseDef> buildBigCourses()
{
    // streams and lengths are read with the same index, so their entries have to stay in step.
    static const std::string streams[] = {kStreamA, kStreamB, kStreamC};
    static const int lengths[] = {60, 45, 90};
    std::vector<CourseDef> all;
    all.reserve(kBigCourses);
    for (int n = 0; n < kBigCourses; ++n) {
        const std::string id = numbered("BIG-", n + 1, 3);
        std::vector<LessonDef> lessons;
        lessons.reserve(kBigLessons);
        for (int l = 0; l < kBigLessons; ++l) {
            // Lessons are padded to two digits and chapters are not, giving ids like
            // BIG-001-L03-C2. The last play of demobig depends on that form.
            const std::string lessonId = id + numbered("-L", l + 1, 2);
            std::vector<ChapterDef> chapters;
            chapters.reserve(kBigChapters);
            for (int c = 0; c < kBigChapters; ++c) {
                // Each lesson starts one stream further on than the one before: the first runs a,
                // b, c, a, and the second b, c, a, b.
                const int s = (n + l + c) % 3;
                chapters.push_back(chapter(lessonId + "-C" + std::to_string(c + 1), "ตอน " + std::to_string(c + 1),
                                           streams[s], lengths[s]));
            }
            // All the lessons share one pair of document codes, so the reply grows with every
            // lesson while documents() gains no new entry.
            lessons.push_back(withDocuments(lesson(lessonId, "บทที่ " + std::to_string(l + 1) + " สมการ", "M4",
                                                   "มัธยมศึกษาปีที่ 4", "#1e88e5", "#e3f2fd", std::move(chapters)),
                                            "math5-l1-print", "math5-l1-tablet"));
        }
        // The quota left falls by 1000 seconds per course, from 360000 to 161000 at n = 199. With
        // more than 360 courses it would reach zero and then go negative.
        all.push_back(course(id, "คณิตศาสตร์ ม.4 ชุดที่ " + std::to_string(n + 1), "#1e88e5", 100 * kHour,
                             100 * kHour - n * 1000, 30 + n, 60, std::move(lessons)));
    }
    return all;
}

std::vector<CourseDef> buildCourses()
{
    std::vector<CourseDef> all = buildDemoCourses();
    // Elements of an initializer list are const, so more is a copy by value; that copy is what the
    // move iterators empty. The lists follow the hand-made courses, which findCourse therefore
    // meets first.
    for (std::vector<CourseDef> more : {buildManyCourses(), buildBigCourses()})
        all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return all;
}

// Keeps the order of the courses, so an account lists them as the builder made them.
std::vector<std::string> idsOf(const std::vector<CourseDef> &courses)
{
    std::vector<std::string> ids;
    for (const CourseDef &c : courses)
        ids.push_back(c.id);
    return ids;
}

std::vector<AccountDef> buildAccounts()
{
    AccountDef demo;
    demo.username = "demo";
    demo.studentId = "std-1000000001";
    demo.firstName = "นักเรียน";
    demo.lastName = "ทดลอง";
    demo.email = "demo@varnelo.example";
    demo.mobile = "080-000-0001";
    // Password "demo1234" (a published demo account), stored only as a salted hash.
    demo.passwordSaltHex = "b43c802e32ec6f97f44bf0760acf32b3";
    // A hash holds only for its own salt and for the iteration count that verifyPassword uses.
    // Changing kPasswordIterations means computing the hash of every account again.
    demo.passwordHashHex = "5bed0eff4f1a81c764fa3ebdd6a3fb653a8a67ac2bbdcd631902181a899e2e07";
    // Builds the list once more just for its ids. courses() would not do here, as it also holds
    // the thousand generated courses and the big ones.
    demo.courseIds = idsOf(buildDemoCourses());
    // Each row starts with course, lesson and chapter id, then an age in hours: 6 * 24 + 3 is six
    // days and three hours ago, and 45 * 24 is 45 days.
    demo.lastPlays = {
        {"PHY-M4-BASIC", "L0102", "C0105", 50, 12, 12.5, false}, // two reports 15 s apart fit before the end
        {"ENG-GRAMMAR", "U1", "U1-C2", 6 * 24 + 3, 25, 40, true},
        {"BUFFET-SH", "BUF-L2", "BUF-L2-C1", 3, 8, 12, false},
        {"TGAT-MOCK", "TGAT-L1", "TGAT-L1-C2", 45 * 24, 30, 20, false}, // outside the 30-day window
    };

    AccountDef second;
    second.username = "demo2";
    second.studentId = "std-1000000002";
    second.firstName = "Demo";
    second.lastName = "Student";
    second.email = "demo2@varnelo.example";
    second.mobile = "080-000-0002";
    // Password "demo1234".
    second.passwordSaltHex = "63f1684bea5081898b1568363dfcefdb";
    second.passwordHashHex = "8faf54d4d3397cd4d5fd6ac05126e472cb06d78be7a6a396a12475d0de28524d";
    // Three courses that demo has as well, in an order other than the catalogue's. No last plays
    // are set, so this account has no viewing history to begin with.
    second.courseIds = {"ENG-GRAMMAR", "PHY-M4-BASIC", "BUFFET-SH"};

    AccountDef many;
    many.username = "demo1000";
    many.studentId = "std-1000000003";
    many.firstName = "นักเรียน";
    many.lastName = "หนึ่งพันคอร์ส";
    many.email = "demo1000@varnelo.example";
    many.mobile = "080-000-0003";
    // Password "demo1234".
    many.passwordSaltHex = "df2591f4fe30a7d030ee64abc8bbbe3f";
    many.passwordHashHex = "09240dd5b891f76a0285c002a5449bd81604d5dd2635430995109525978585b5";
    many.courseIds = idsOf(buildManyCourses());
    // The ids stand for n = 0, 16 and 501, none of which is expired, spent or unlimited in
    // buildManyCourses. The ages are 2, 26 and 72 hours.
    many.lastPlays = {
        {"MANY-0001", "MANY-0001-L1", "MANY-0001-L1-C2", 2, 10, 20, false},
        {"MANY-0017", "MANY-0017-L2", "MANY-0017-L2-C1", 26, 15, 35, false},
        {"MANY-0502", "MANY-0502-L1", "MANY-0502-L1-C1", 72, 5, 8, false},
    };

    AccountDef big;
    big.username = "demobig";
    big.studentId = "std-1000000004";
    big.firstName = "นักเรียน";
    big.lastName = "บัญชีใหญ่";
    big.email = "demobig@varnelo.example";
    big.mobile = "080-000-0004";
    // Password "demo1234".
    big.passwordSaltHex = "db0a94f1ffe79127e525daf358db3403";
    big.passwordHashHex = "be2891b7b3e8404525c5a12e00057fcd319d9f45c57637af970393712cf73171";
    big.courseIds = idsOf(buildBigCourses());
    big.lastPlays = {{"BIG-001", "BIG-001-L03", "BIG-001-L03-C2", 5, 20, 30, false}};

    // Every text a student sees carries markup that would fetch a picture from another host or
    // show a local file, numbers are far out of range, and the video addresses carry credentials.
    AccountDef hostile;
    hostile.username = "demohostile";
    hostile.studentId = "std-1000000005";
    const std::string pixel = R"(<img src="http://127.0.0.1:9/pixel.png">)";
    const std::string localFile = R"(<img src="file:///etc/hostname">)";
    hostile.firstName = "<b>ก้อง</b>" + pixel;
    hostile.lastName = "<i>มาร์กอัป</i>";
    hostile.email = R"(<font color="red" size="7">hostile</font>@varnelo.example)" + localFile;
    hostile.mobile = "080-000-0005";
    // Password "demo1234".
    hostile.passwordSaltHex = "63f1684bea5081898b1568363dfcefdb";
    // The same salt and hash pair as demo2, so both accounts accept the same password; replacing
    // one pair leaves the other account as it was.
    hostile.passwordHashHex = "8faf54d4d3397cd4d5fd6ac05126e472cb06d78be7a6a396a12475d0de28524d";
    hostile.courseIds = {"PHY-M4-BASIC", "CHEM-M4-INT", "MATH-M5-DRILL"};
    hostile.lastPlays = {{"PHY-M4-BASIC", "L0102", "C0201", 2, 5, 20, false}};
    // One consonant ends up with 400 combining marks: 401 code points, or 1203 bytes in UTF-8, in
    // about the width of a single letter. Text layout and length limits see very different sizes
    // for it.
    std::string stacked = "ก";
    for (int i = 0; i < 200; ++i)
        stacked += "\u0e34\u0e48"; // a vowel and a tone mark above, 200 times
    // Each of these objects holds only the keys to change, nested as in the login reply;
    // operator[] creates the missing levels on the way. L0102 and C0201 have to exist in the
    // physics course.
    Json physics = Json::object();
    physics["course_name"] = "<h1>ฟิสิกส์</h1>" + pixel;
    physics["list_lesson_chapter"]["L0102"]["lesson_name"] = "<u>บทที่ 1</u>" + localFile;
    physics["list_lesson_chapter"]["L0102"]["list_chapter"]["C0201"]["chapter_name"] = "<b>ตอนที่ 1</b>" + pixel;
    Json chemistry = Json::object();
    chemistry["course_name"] = stacked + " เคมี";
    // Far below the smallest 32-bit integer, -2147483648, though it still fits in 64 bits.
    chemistry["expiration_day_left"] = -99999999999;
    Json maths = Json::object();
    // A single word of 2000 wide letters, with no space where a line could break.
    maths["course_name"] = std::string(2000, 'W');
    // The largest signed 64-bit value: adding even one second to it overflows.
    maths["course_play_left"] = Json(9223372036854775807LL);
    // In milliseconds this is 4294968000, just past 2^32 = 4294967296, so a 32-bit count would
    // wrap round to 704 ms.
    hostile.edits.login["sync_seconds_for_video"] = 4294968;
    hostile.edits.login["sync_seconds_for_standby"] = 0;
    hostile.edits.login["Data"]["list_course_lesson_chapter"]["PHY-M4-BASIC"] = physics;
    hostile.edits.login["Data"]["list_course_lesson_chapter"]["CHEM-M4-INT"] = chemistry;
    hostile.edits.login["Data"]["list_course_lesson_chapter"]["MATH-M5-DRILL"] = maths;
    hostile.edits.events["sync_seconds_for_video"] = 4294968;
    // Negative here and zero in the login reply, so a client meets both kinds of unusable
    // interval.
    hostile.edits.events["sync_seconds_for_standby"] = -1;
    // Still a finite double, but far outside any integer type, so it has to be range-checked
    // before a conversion.
    hostile.edits.courseRecord["course_play_left"] = 1e308;
    hostile.edits.videoUserInfo = "student:s3cret-in-address";
    return {demo, second, many, big, hostile};
}

} // namespace

const std::vector<CourseDef> &courses()
{
    // A local static is initialised once even if several threads make the first call together; the
    // others wait until the list is complete.
    static const std::vector<CourseDef> all = buildCourses();
    return all;
}

const std::vector<AccountDef> &accounts()
{
    static const std::vector<AccountDef> all = buildAccounts();
    return all;
}

// Compares exactly, including case, and returns null for an unknown id. It scans the list from the
// front, up to 1219 courses, and the first match wins if an id is repeated.
const CourseDef *findCourse(std::string_view id)
{
    for (const CourseDef &c : courses())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Looks only inside the given course, so lesson ids need to be unique there and not across the
// catalogue. The pointer leads into that object and is valid only as long as it is.
const LessonDef *findLesson(const CourseDef &course, std::string_view lessonId)
{
    for (const LessonDef &l : course.lessons)
        if (l.id == lessonId)
            return &l;
    return nullptr;
}

// The same rule one level down: null when the lesson has no such chapter, including a lesson whose
// chapter vector is empty.
const ChapterDef *findChapter(const LessonDef &lesson, std::string_view chapterId)
{
    for (const ChapterDef &c : lesson.chapters)
        if (c.id == chapterId)
            return &c;
    return nullptr;
}

// The set removes repeats and sorts, so thousands of chapters come down to the three stream names
// in alphabetical order. Chapters without a stream, such as S1-C3, add nothing.
std::vector<std::string> streamNames()
{
    std::set<std::string> names;
    for (const CourseDef &c : courses())
        for (const LessonDef &l : c.lessons)
            for (const ChapterDef &ch : l.chapters)
                if (!ch.stream.empty())
                    names.insert(ch.stream);
    return {names.begin(), names.end()};
}

std::vector<DocumentRef> documents()
{
    // Many lessons share a document: each is listed once.
    std::set<std::pair<std::string, DocumentType>> seen;
    std::vector<DocumentRef> out;
    auto add = [&](const std::string &code, DocumentType type) {
        // insert reports true only the first time a pair is seen, so out keeps catalogue order
        // without repeats. The type is part of the key: one code used for print and tablet would
        // give two entries.
        if (!code.empty() && seen.insert({code, type}).second)
            out.push_back({code, type});
    };
    for (const CourseDef &c : courses())
        for (const LessonDef &l : c.lessons) {
            add(l.printCode, DocumentType::Print);
            add(l.tabletCode, DocumentType::Tablet);
        }
    return out;
}

// Brings every form of length to whole seconds: 60 stays 60, 44.6 becomes 45 and the text "90"
// becomes 90. Null, as in S1-C2, and text that parseReal cannot read end as 0, so a caller cannot
// tell an unknown length from a real zero.
int lengthSeconds(const Json &length)
{
    if (length.is_number_integer() || length.is_number_unsigned())
        return int(length.get<qint64>());
    if (length.is_number_float())
        return int(std::lround(length.get<double>()));
    if (length.is_string()) {
        if (auto v = json::parseReal(json::qstr(length.get<std::string>())))
            return int(std::lround(*v));
    }
    return 0;
}

} // namespace varnelo::demo
