#pragma once
// Where each line of the log comes from. A service logs through its channel, declared here
// once, and the channel puts the tag in front: logs::lastPlay(text) writes "[LastPlay] text",
// logs::lessonScreenDebug(text) writes "[DEBUG] LessonScreen: text". The tags are part of the
// log lines the server team and support read, so a tag is changed here or nowhere.
//
// Lines without a tag (the login's and the session's own steps) go through Log::line.

#include <QString>

namespace varnelo {

class LogChannel
{
public:
    constexpr explicit LogChannel(const char *tag, const char *subject = nullptr)
        : m_tag(tag)
        , m_subject(subject)
    { }

    // Writes "[tag] text", or "[tag] subject: text".
    void operator()(const QString &text) const;

    const char *tag() const { return m_tag; }

private:
    const char *m_tag;
    const char *m_subject;
};

namespace logs {

// Lines a service writes under the shared tags rather than its own.
inline constexpr LogChannel debug{"DEBUG"};
inline constexpr LogChannel warning{"WARNING"};
inline constexpr LogChannel error{"ERROR"};

// The session: login, the stored session, the request log.
inline constexpr LogChannel api{"API"};
inline constexpr LogChannel appManagerDebug{"DEBUG", "AppManager"};
inline constexpr LogChannel network{"Network"};
inline constexpr LogChannel timerConfig{"TimerConfig"};

// The student's record.
inline constexpr LogChannel userData{"UserData"};
inline constexpr LogChannel courseModel{"CourseModel"};
inline constexpr LogChannel chapterModel{"ChapterModel"};

// Monitoring: heartbeat, server commands, forced logout, navigation, playback reports.
inline constexpr LogChannel simpleHeartbeat{"SimpleHeartbeat"};
inline constexpr LogChannel timerManager{"TimerManager"};
inline constexpr LogChannel responseHandler{"ResponseHandler"};
inline constexpr LogChannel apiHelper{"ApiHelper"};
inline constexpr LogChannel forceLogout{"FORCE_LOGOUT"};
inline constexpr LogChannel forceLogoutService{"ForceLogoutService"};
inline constexpr LogChannel navigationService{"NavigationService"};
inline constexpr LogChannel videoNavigationService{"VideoNavigationService"};
inline constexpr LogChannel appLifecycle{"AppLifecycle"};
inline constexpr LogChannel videoLifecycle{"VideoLifecycle"};
inline constexpr LogChannel videoLifecycleMixin{"VideoLifecycleMixin"};
inline constexpr LogChannel videoTracking{"VideoTracking"};

// Where the student stopped.
inline constexpr LogChannel lastPlay{"LastPlay"};
inline constexpr LogChannel deviceInfoParser{"DeviceInfoParser"};
inline constexpr LogChannel resumeCacheManager{"ResumeCacheManager"};
inline constexpr LogChannel resumeCacheManagerDebug{"DEBUG", "ResumeCacheManager"};

// The course list.
inline constexpr LogChannel courseList{"COURSE_LIST"};
inline constexpr LogChannel courseListScreen{"CourseListScreen"};
inline constexpr LogChannel courseListContent{"CourseListContent"};
inline constexpr LogChannel courseCard{"CourseCard"};

// The lesson screen and its documents.
inline constexpr LogChannel lessonScreen{"LessonScreen"};
inline constexpr LogChannel lessonScreenDebug{"DEBUG", "LessonScreen"};
inline constexpr LogChannel lessonScreenNoCacheDebug{"DEBUG", "LessonScreenNoCache"};
inline constexpr LogChannel navigation{"Navigation"};
inline constexpr LogChannel networkMonitor{"NetworkMonitor"};
inline constexpr LogChannel resumeDialog{"ResumeDialog"};
inline constexpr LogChannel resumeJump{"ResumeJump"};
inline constexpr LogChannel pdf{"PDF"};

// The player.
inline constexpr LogChannel videoPlayer{"VideoPlayer"};
inline constexpr LogChannel desktopVideoPlayer{"DesktopVideoPlayer"};
inline constexpr LogChannel fullscreen{"Fullscreen"};
inline constexpr LogChannel nextChapter{"NextChapter"};
inline constexpr LogChannel courseTimeLeft{"TimeLeft"};
inline constexpr LogChannel watermark{"Watermark"};
// The video engine and the libraries under it.
inline constexpr LogChannel mpv{"mpv"};
// Qt's and QML's own messages (Log::captureQtMessages).
inline constexpr LogChannel qt{"Qt"};

} // namespace logs

} // namespace varnelo
