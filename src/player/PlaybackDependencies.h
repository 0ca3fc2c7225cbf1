#pragma once
// What the video view, the player screen and the player need from the rest of the client, and
// the inputs of one player. The application fills the dependencies from its process-wide
// instances; tests give a fake engine and record the reports.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;

namespace varnelo {

class AppLifecycle;
class AppManager;
class Clock;
class CourseTimeLeft;
class HeartbeatService;
class PlayerEngine;
class PlayerPreferences;
class VideoLifecycleHandler;
class VideoNavigationService;

// Starts one PLAYING report and does not wait for it; position in whole seconds. The report
// ends when player goes.
using PlayingReporter = std::function<void(const QString &chapterId, const QString &courseId, qint64 position,
                                           const QString &lessonId, const QString &studentId, const QObject *player)>;
// A new engine owned by parent; nullptr when there is none to be had.
using PlayerEngineFactory = std::function<PlayerEngine *(QObject *parent)>;

struct PlaybackDependencies
{
    Clock &clock;
    HeartbeatService &heartbeat;
    AppLifecycle &lifecycle;
    AppManager &appManager;
    VideoLifecycleHandler &videoLifecycle;
    VideoNavigationService &videoNavigation;
    PlayingReporter sendPlayingEvent;
    PlayerEngineFactory createEngine;
    // Makes the screen that shows the player the forced logout's fallback.
    std::function<void()> registerScreen = {};
    // The speed and volume the student keeps; without it every player starts at 1.0x and full
    // volume and nothing is kept.
    PlayerPreferences *preferences = nullptr;
    // The course's viewing time left, for the bar and the warnings; without it the bar shows
    // none.
    CourseTimeLeft *timeLeft = nullptr;
};

// How a player is set, handed to the one made in its place for the same chapter (another
// arrangement of the screen): it starts as the student left the last one.
struct PlayerSettings
{
    // Opens on the first frame without playing.
    bool paused = false;
    double speed = 1.0;
    // 0 to 1.
    double volume = 1.0;
};

// What a player hands over: its place (none: from the beginning) and its settings.
struct PlayerHandOver
{
    std::optional<double> position;
    PlayerSettings settings;
};

// One chapter's player: what it opens and whom its reports name.
struct PlayerInputs
{
    // Read from the chapter's record once, by the video view.
    QUrl videoUrl;
    QString studentId;
    QString courseId;
    QString chapterId;
    QString lessonId;
    QString email;
    // Seconds; from the beginning when there is none.
    std::optional<double> startPosition;
    PlayerSettings settings = {};
};

} // namespace varnelo
