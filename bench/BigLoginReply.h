/*
 * Builds one JSON document from the inside out, chapters into lessons into courses, and serialises
 * it once to UTF-8 text. The values are literals or arithmetic on the loop indices, so repeated
 * runs measure the same input. loginReplyText() is the entry point; the other functions each make
 * one level and number it across the whole reply, not within its parent.
 */
#pragma once
// The login reply of a big account: 200 courses × 25 lessons × 8 chapters, about 7.9 MB of
// text, in the shape the server sends. The benchmarks of the login path read it.

#include "core/Json.h"

#include <QByteArray>
#include <cstdio>
#include <string>

namespace varnelo::bench {

// The benchmarks also compare the number of courses they end up with against this count, so text
// and check change together.
constexpr int kCourses = 200;
constexpr int kLessons = 25;
constexpr int kChapters = 8;

inline std::string code(const char *prefix, int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
    return buf;
}

inline Json chapter(int course, int lesson, int n)
{
    // Mixed-radix numbering keeps files unique as long as lesson < kLessons and n < kChapters:
    // course 1, lesson 2, chapter 3 gives (1 * 25 + 2) * 8 + 3 = 219, so V219.
    const std::string file = code("V", (course * kLessons + lesson) * kChapters + n);
    return Json{
        {"chapter_name", "ตอน " + std::to_string(n + 1)},
        {"chapter_video_path", "https://v.example.net/" + file + ".m3u8"},
        {"chapter_cover_path", "https://v.example.net/" + file + ".jpg"},
        {"chapter_video_length", 420 + (course * 7 + lesson * 13 + n * 29) % 1500},
    };
}

inline Json lesson(int course, int n)
{
    Json chapters = Json::object();
    for (int c = 0; c < kChapters; ++c)
        chapters[std::to_string((course * kLessons + n) * kChapters + c)] = chapter(course, n, c);
    // The same scheme one level up: course 1, lesson 2 gives D27, which becomes PD27 and TD27
    // below.
    const std::string file = code("D", course * kLessons + n);
    return Json{
        {"lesson_name", "บทที่ " + std::to_string(n + 1) + " สมการ"},
        {"lesson_level_abbr", "M4"},
        {"lesson_color_code", "#e47502"},
        {"lesson_print_file_code", "P" + file},
        {"lesson_tablet_file_code", "T" + file},
        {"list_chapter", std::move(chapters)},
    };
}

inline Json course(int n, const std::string &id)
{
    Json lessons = Json::object();
    for (int l = 0; l < kLessons; ++l)
        lessons[code("L", n * kLessons + l)] = lesson(n, l);
    // The countdowns stay positive for the whole range: the last course, n = 199, has 161000 left
    // to play and 151 days to expiry.
    return Json{
        {"course_id", id},
        {"course_index", n + 1},
        {"course_name", "คณิตศาสตร์ ม.4 ชุดที่ " + std::to_string(n + 1)},
        {"course_color_code", "#1e88e5"},
        {"course_play_length", 360000},
        {"course_play_left", 360000 - n * 1000},
        {"course_vdo_length", 152400},
        {"expiration_datetime", "2026-12-31 23:59:59"},
        {"creation_datetime", "2025-06-01 09:00:00"},
        {"expiration_day_left", 350 - n},
        {"expiration_already", 0},
        {"timesup_already", 0},
        {"first_play_datetime", "2025-06-02 18:30:00"},
        {"CheckOutStatusCode", "PAID"},
        {"list_lesson_chapter", std::move(lessons)},
    };
}

// The first call pays for the building; later ones return the same static object, valid until the
// process exits. Call it once before a timed loop, or the building is timed too.
inline const QByteArray &loginReplyText()
{
    static const QByteArray text = [] {
        Json ids = Json::array();
        Json courses = Json::object();
        for (int n = 0; n < kCourses; ++n) {
            const std::string id = code("CRS", 2000 + n);
            ids.push_back(id);
            // The id goes into both the relation list and this map, so each listed course has its
            // entry.
            courses[id] = course(n, id);
        }
        const Json reply{
            {"AppMessage", "Login Success"},
            {"ToastType", "success"},
            {"ToastMessage", "เข้าสู่ระบบสำเร็จ"},
            {"AppProcess", ""},
            {"success", true},
            {"sync_seconds_for_standby", 180},
            {"sync_seconds_for_video", 15},
            {"speed_rate_steps", {{"0.75", "0.75x"}, {"1.0", "ปกติ"}, {"1.25", "1.25x"}, {"1.5", "1.5x"}}},
            {"Data",
             {
                 {"student_id", "std-100245"},
                 {"login_token", "|a8f3c1d9e2b74a60|"},
                 {"student_account_username", "somchai.j"},
                 {"student_firstname", "สมชาย"},
                 {"student_lastname", "ใจดี"},
                 {"student_first_email_address", "somchai@example.com"},
                 {"student_first_mobile_no", "0812345678"},
                 {"app_version", "1.7.0"},
                 {"relation_to_course", std::move(ids)},
                 {"list_course_lesson_chapter", std::move(courses)},
             }},
        };
        return json::dumpUtf8(reply);
    }();
    return text;
}

} // namespace varnelo::bench
