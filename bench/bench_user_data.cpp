// From the login reply's text to the course list's models: parse, UserData, its course
// entries, one CourseModel per course. A large account (200 courses × 25 lessons × 8 chapters,
// about 7.9 MB) should get through in 0.4 × the time Python's json.loads takes to read the same
// text (bench/login_reply.sh runs both side by side).
//
//   bench_user_data --dump_reply=FILE    writes the reply's text to FILE and exits

#include "core/Json.h"
#include "core/Log.h"
#include "models/CourseModel.h"
#include "models/UserData.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace varnelo;

namespace {

constexpr int kCourses = 200;
constexpr int kLessons = 25;
constexpr int kChapters = 8;

std::string code(const char *prefix, int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
    return buf;
}

Json chapter(int course, int lesson, int n)
{
    const std::string file = code("V", (course * kLessons + lesson) * kChapters + n);
    return Json {
        { "chapter_name", "ตอน " + std::to_string(n + 1) },
        { "chapter_video_path", "https://v.example.net/" + file + ".m3u8" },
        { "chapter_cover_path", "https://v.example.net/" + file + ".jpg" },
        { "chapter_video_length", 420 + (course * 7 + lesson * 13 + n * 29) % 1500 },
    };
}

Json lesson(int course, int n)
{
    Json chapters = Json::object();
    for (int c = 0; c < kChapters; ++c)
        chapters[std::to_string((course * kLessons + n) * kChapters + c)] = chapter(course, n, c);
    const std::string file = code("D", course * kLessons + n);
    return Json {
        { "lesson_name", "บทที่ " + std::to_string(n + 1) + " สมการ" },
        { "lesson_level_abbr", "M4" },
        { "lesson_color_code", "#e47502" },
        { "lesson_print_file_code", "P" + file },
        { "lesson_tablet_file_code", "T" + file },
        { "list_chapter", std::move(chapters) },
    };
}

Json course(int n, const std::string &id)
{
    Json lessons = Json::object();
    for (int l = 0; l < kLessons; ++l)
        lessons[code("L", n * kLessons + l)] = lesson(n, l);
    return Json {
        { "course_id", id },
        { "course_index", n + 1 },
        { "course_name", "คณิตศาสตร์ ม.4 ชุดที่ " + std::to_string(n + 1) },
        { "course_color_code", "#1e88e5" },
        { "course_play_length", 360000 },
        { "course_play_left", 360000 - n * 1000 },
        { "course_vdo_length", 152400 },
        { "expiration_datetime", "2026-12-31 23:59:59" },
        { "creation_datetime", "2025-06-01 09:00:00" },
        { "expiration_day_left", 350 - n },
        { "expiration_already", 0 },
        { "timesup_already", 0 },
        { "first_play_datetime", "2025-06-02 18:30:00" },
        { "CheckOutStatusCode", "PAID" },
        { "list_lesson_chapter", std::move(lessons) },
    };
}

const QByteArray &loginReplyText()
{
    static const QByteArray text = [] {
        Json ids = Json::array();
        Json courses = Json::object();
        for (int n = 0; n < kCourses; ++n) {
            const std::string id = code("CRS", 2000 + n);
            ids.push_back(id);
            courses[id] = course(n, id);
        }
        const Json reply {
            { "AppMessage", "Login Success" },
            { "ToastType", "success" },
            { "ToastMessage", "เข้าสู่ระบบสำเร็จ" },
            { "AppProcess", "" },
            { "success", true },
            { "sync_seconds_for_standby", 180 },
            { "sync_seconds_for_video", 15 },
            { "speed_rate_steps", { { "0.75", "0.75x" }, { "1.0", "ปกติ" }, { "1.25", "1.25x" }, { "1.5", "1.5x" } } },
            { "Data",
                {
                    { "student_id", "std-100245" },
                    { "login_token", "|a8f3c1d9e2b74a60|" },
                    { "student_account_username", "somchai.j" },
                    { "student_firstname", "สมชาย" },
                    { "student_lastname", "ใจดี" },
                    { "student_first_email_address", "somchai@example.com" },
                    { "student_first_mobile_no", "0812345678" },
                    { "app_version", "1.7.0" },
                    { "relation_to_course", std::move(ids) },
                    { "list_course_lesson_chapter", std::move(courses) },
                } },
        };
        return json::dumpUtf8(reply);
    }();
    return text;
}

void setUp(benchmark::State &state)
{
    Log::setConsoleEnabled(false);
    state.counters["reply_MB"] = double(loginReplyText().size()) / (1024.0 * 1024.0);
}

struct Result
{
    UserData user;
    std::vector<CourseModel> models;
};

Result loginReplyToCourseModels(const QByteArray &text)
{
    Result result;
    result.user = UserData::fromApiResponse(std::move(*json::parse(text)));
    Json entries = result.user.courses();
    result.models.reserve(entries.size());
    for (Json &entry : entries)
        result.models.push_back(CourseModel::fromUserData(std::move(entry)));
    return result;
}

// Arg 0: what a login waits for; the record is freed at logout, outside the timing.
// Arg 1: the freeing timed too.
void BM_LoginReplyToCourseModels(benchmark::State &state)
{
    setUp(state);
    const bool timedTeardown = state.range(0) != 0;
    const QByteArray &text = loginReplyText();
    for (auto _ : state) {
        auto result = std::make_unique<Result>(loginReplyToCourseModels(text));
        if (result->models.size() != size_t(kCourses))
            state.SkipWithError("wrong course count");
        if (!timedTeardown)
            state.PauseTiming();
        result.reset();
        if (!timedTeardown)
            state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginReplyToCourseModels)->ArgName("timed_teardown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The stages alone, to see where the time goes; each frees its result outside the timing.
template<typename Stage> void timeStage(benchmark::State &state, Stage stage)
{
    for (auto _ : state) {
        auto result = stage();
        state.PauseTiming();
        {
            auto drop = std::move(result);
        }
        state.ResumeTiming();
    }
}

void BM_Parse(benchmark::State &state)
{
    setUp(state);
    timeStage(state, [] { return json::parse(loginReplyText()); });
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_FromApiResponse(benchmark::State &state)
{
    setUp(state);
    const Json reply = *json::parse(loginReplyText());
    timeStage(state, [&] {
        state.PauseTiming();
        Json copy = reply;
        state.ResumeTiming();
        return UserData::fromApiResponse(std::move(copy));
    });
}
BENCHMARK(BM_FromApiResponse)->Unit(benchmark::kMillisecond);

void BM_Courses(benchmark::State &state)
{
    setUp(state);
    const UserData user = UserData::fromApiResponse(*json::parse(loginReplyText()));
    timeStage(state, [&] { return user.courses(); });
}
BENCHMARK(BM_Courses)->Unit(benchmark::kMillisecond);

void BM_CourseModels(benchmark::State &state)
{
    setUp(state);
    const Json entries = UserData::fromApiResponse(*json::parse(loginReplyText())).courses();
    timeStage(state, [&] {
        state.PauseTiming();
        Json copy = entries;
        state.ResumeTiming();
        std::vector<CourseModel> models;
        for (Json &entry : copy)
            models.push_back(CourseModel::fromUserData(std::move(entry)));
        return models;
    });
}
BENCHMARK(BM_CourseModels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    constexpr const char *kDump = "--dump_reply=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kDump, std::strlen(kDump)) != 0)
            continue;
        const char *path = argv[i] + std::strlen(kDump);
        std::FILE *file = std::fopen(path, "wb");
        const QByteArray &text = loginReplyText();
        const bool written = file && std::fwrite(text.constData(), 1, size_t(text.size()), file) == size_t(text.size());
        if (file && std::fclose(file) != 0)
            return 1;
        return written ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
