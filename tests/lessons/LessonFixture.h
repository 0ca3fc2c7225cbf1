#pragma once
// The lesson screen's logic with the real session, monitoring and last-play services against
// the local TLS test server, in virtual time. The server answers LAST_PLAY with `lastPlay`.

#include "lessons/DocumentDownloader.h"
#include "lessons/FakeConnectivity.h"
#include "lessons/LessonCache.h"
#include "lessons/LessonScreenController.h"
#include "player/PlaybackFixture.h"
#include "player/VideoPlayerView.h"
#include "shell/ToastService.h"
#include "support/FakeDesktop.h"

#include <QHostAddress>
#include <memory>

namespace varnelo::test {

// A course of four lessons whose keys do not sort in their order: two chapters, one, none
// (no chapter list at all) and two.
inline Json lessonCourse()
{
    return *json::parse(R"({"course_id": "C1", "course_name": "ฟิสิกส์ ม.4", "course_index": "2",
      "list_lesson_chapter": {
        "L0102": {"lesson_name": "การเคลื่อนที่", "lesson_print_file_code": "phy-l1-print", "list_chapter": {
          "C0201": {"chapter_name": "ความเร็ว", "chapter_video_length": 754},
          "C0105": {"chapter_name": "ความเร่ง", "chapter_video_length": 60.5}}},
        "L0101": {"lesson_name": 42, "list_chapter": {
          "C0301": {"chapter_name": "กฎข้อที่หนึ่ง", "chapter_video_length": "45"}}},
        "L0200": {"lesson_name": "อ่านเพิ่มเติม"},
        "L0050": {"lesson_name": "สรุป", "list_chapter": {
          "C0501": {"chapter_name": "สรุปบทที่ 1"}, "C0502": {"chapter_name": "สรุปบทที่ 2"}}}}})");
}

// The server's record of where the student stopped: chapter C0105 at 31.5 s.
inline Json lessonRecord(double position = 31.5)
{
    Json record = Json::object();
    record["course_id"] = "C1";
    record["lesson_id"] = "L0102";
    record["chapter_id"] = "C0105";
    record["chapter_video_path"] = "https://127.0.0.1/media/hls/chapter-b/index.m3u8";
    record["lesson_color_code"] = "#7b1fa2";
    record["start_datetime"] = "2026-01-15 09:30:00";
    record["finish_datetime"] = "2026-01-15 09:45:00";
    record["vdo_second"] = 31;
    record["device_info"] = json::str(json::dump(Json{{"vdo_current_time", position}}));
    return record;
}

struct LessonFixture : PlaybackFixture
{
    explicit LessonFixture(ProtocolSetup setup = {})
        : PlaybackFixture(std::move(setup))
    {
        connectSession(appManager, {.lessonCache = &lessonCache});
        syncReply = [this](const QString &event, const TestRequest &) {
            if (event == QLatin1String("LAST_PLAY")) {
                if (holdLastPlay)
                    return TestReply::hold();
                return TestReply::json(Json{{"AppMessage", "Done!"}, {"Data", lastPlay ? *lastPlay : Json::object()}});
            }
            return TestReply::json(Json{{"AppMessage", "Done!"}, {"ServerClockString", "2026-01-15 10:00:00"}});
        };
    }

    // Logged in: the session pair in the store and a record holding these courses.
    void logInWith(const Json &courseData)
    {
        await(storage.saveSession(kStudent, kLoginToken));
        UserData user;
        user.studentId = kStudent;
        user.loginToken = kLoginToken;
        user.courseData = courseData;
        appManager.setUserData(user);
    }

    std::unique_ptr<LessonScreenController> screen(const QString &courseId = QStringLiteral("C1"),
                                                   const QString &courseName = QStringLiteral("ฟิสิกส์ ม.4"))
    {
        LessonScreenDependencies deps{clock,       appManager,   storage,
                                      lastPlayApi, heartbeat,    toasts,
                                      lessonCache, connectivity, QStringLiteral("probe.example")};
        // Never a real lookup: the probe host always resolves.
        deps.lookupHost = [](QString) -> QCoro::Task<QHostInfo> {
            QHostInfo info;
            info.setAddresses({QHostAddress(QStringLiteral("203.0.113.7"))});
            co_return info;
        };
        deps.registerScreen = [this] { ++registrations; };
        deps.documents = &documents;
        deps.createVideoView = [this](VideoViewInputs inputs, QObject *parent) {
            return new VideoPlayerView(std::move(inputs), playback(), parent);
        };
        return std::make_unique<LessonScreenController>(courseId, courseName, deps);
    }

    // Opened and running: waits (in real time, for the network) until this screen's
    // last-play answer has been judged.
    std::unique_ptr<LessonScreenController> opened(const QString &courseId = QStringLiteral("C1"))
    {
        const int before = resumeJudgements();
        auto s = screen(courseId);
        s->start();
        if (!waitUntil([&] { return resumeJudgements() > before; }))
            qFatal("the last-play answer was never judged:\n%s", qPrintable(log.lines().join('\n')));
        return s;
    }

    // How many times a screen has decided whether to offer resuming.
    int resumeJudgements() const
    {
        int count = 0;
        for (const QString &line : log.lines())
            if (line.startsWith(QStringLiteral("[ResumeDialog] 🎬 "))
                || line.startsWith(QStringLiteral("[ResumeDialog] ℹ️ "))
                || line.startsWith(QStringLiteral("[ResumeDialog] ❌ Error")))
                ++count;
        return count;
    }

    LessonCache lessonCache;
    FakeConnectivity connectivity;
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    DocumentDownloader documents{http, apiConfig, opener, clipboard, platform};
    std::optional<Json> lastPlay = lessonRecord();
    bool holdLastPlay = false;
    int registrations = 0;
};

} // namespace varnelo::test
