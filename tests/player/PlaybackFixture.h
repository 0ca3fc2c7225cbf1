#pragma once
// The player logic on top of the monitoring fixture: the lifecycle services, the video
// navigation service, a fake engine for every player, and the PLAYING reports recorded as the
// player starts them (and, when asked, sent on through the real tracking service).

#include "monitoring/AppLifecycleService.h"
#include "monitoring/MonitoringFixture.h"
#include "monitoring/VideoLifecycle.h"
#include "monitoring/VideoNavigationService.h"
#include "monitoring/VideoTrackingService.h"
#include "platform/Lifecycle.h"
#include "player/CourseTimeLeft.h"
#include "player/PlaybackDependencies.h"
#include "player/PlayerPreferences.h"
#include "shell/ToastService.h"
#include "support/FakePlayerEngine.h"

#include <QPointer>

namespace varnelo::test {

struct PlayingReport
{
    QString chapterId;
    QString courseId;
    qint64 position = 0;
    QString lessonId;
    QString studentId;
};

struct PlaybackFixture : MonitoringFixture
{
    explicit PlaybackFixture(ProtocolSetup setup = {})
        : MonitoringFixture(std::move(setup))
    {
        lifecycleService.initialize(); // start-up's registration
        toasts.init(navigator);
    }

    PlaybackDependencies playback()
    {
        auto report = [this](const QString &chapterId, const QString &courseId, qint64 position,
                             const QString &lessonId, const QString &studentId, const QObject *player) {
            reports.append({chapterId, courseId, position, lessonId, studentId});
            if (sendReports)
                tracking.sendPlayingEvent(chapterId, courseId, position, lessonId, studentId, player);
        };
        auto createEngine = [this](QObject *parent) -> PlayerEngine * {
            if (!makeEngines)
                return nullptr;
            engine = new FakePlayerEngine(parent);
            ++enginesMade;
            return engine.data();
        };
        return PlaybackDependencies{clock,
                                    heartbeat,
                                    lifecycle,
                                    appManager,
                                    videoLifecycle,
                                    videoNavigation,
                                    report,
                                    createEngine,
                                    [this] { ++playerRegistrations; },
                                    &playerPreferences,
                                    &timeLeft};
    }

    // The heartbeat's forced and timed beats, counted as they start.
    int beatsStarted() const
    {
        return log.count(QStringLiteral("[SimpleHeartbeat] 📡 Sending heartbeat - Mode: PLAYING(15s)"));
    }

    AppLifecycle lifecycle;
    AppLifecycleService lifecycleService{lifecycle, clock};
    VideoLifecycleHandler videoLifecycle{lifecycleService};
    VideoNavigationService videoNavigation;
    VideoTrackingService tracking{appManager, storage, deviceInfo, apiClient, handler};
    PlayerPreferences playerPreferences{preferencesInUse};
    ToastService toasts;
    CourseTimeLeft timeLeft{appManager, toasts};

    QList<PlayingReport> reports;
    bool sendReports = false;
    bool makeEngines = true;
    QPointer<FakePlayerEngine> engine; // the last one made
    int enginesMade = 0;
    int playerRegistrations = 0;
};

} // namespace varnelo::test
