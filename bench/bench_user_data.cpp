// From the login reply's text to the course list's models: parse, UserData, its course
// entries, one CourseModel per course. A large account (200 courses × 25 lessons × 8 chapters,
// about 7.9 MB) should get through in 0.4 × the time Python's json.loads takes to read the same
// text (bench/login_reply.sh runs both side by side).
//
//   bench_user_data --dump_reply=FILE    writes the reply's text to FILE and exits

#include "BigLoginReply.h"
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
using namespace varnelo::bench;

namespace {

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
    const std::vector<CourseEntry> entries = result.user.courses();
    result.models.reserve(entries.size());
    for (const CourseEntry &entry : entries)
        result.models.push_back(CourseModel::fromUserData(entry));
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
    const UserData user = UserData::fromApiResponse(*json::parse(loginReplyText()));
    const std::vector<CourseEntry> entries = user.courses();
    timeStage(state, [&] {
        std::vector<CourseModel> models;
        for (const CourseEntry &entry : entries)
            models.push_back(CourseModel::fromUserData(entry));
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
