#pragma once
// The process-wide instances, constructed once in dependency order and handed by reference to
// the screens. Keep it a plain list of members: construction follows declaration order.

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "lessons/DocumentDownloader.h"
#include "lessons/LessonCache.h"
#include "monitoring/ApiHelper.h"
#include "monitoring/AppLifecycleService.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/ForceLogoutService.h"
#include "monitoring/GlobalNavigationLock.h"
#include "monitoring/HeartbeatResponseHandler.h"
#include "monitoring/HeartbeatService.h"
#include "monitoring/NavigationService.h"
#include "monitoring/VideoLifecycle.h"
#include "monitoring/VideoNavigationService.h"
#include "monitoring/VideoTrackingService.h"
#include "navigation/NavigationContextHolder.h"
#include "platform/Clipboard.h"
#include "platform/Connectivity.h"
#include "platform/KeepAwake.h"
#include "platform/Lifecycle.h"
#include "platform/PlatformInfo.h"
#include "platform/Preferences.h"
#include "platform/SecureStore.h"
#include "platform/UrlOpener.h"
#include "player/CourseTimeLeft.h"
#include "player/MpvEngine.h"
#include "player/PlaybackDependencies.h"
#include "player/PlayerPreferences.h"
#include "protocol/ApiConfig.h"
#include "protocol/DeviceInfoProvider.h"
#include "resume/LastPlayAPI.h"
#include "resume/LastPlayCache.h"
#include "resume/ResumeCacheManager.h"
#include "session/AppManager.h"
#include "session/AuthService.h"
#include "session/NetworkDebugger.h"
#include "session/SecureStorageService.h"
#include "shell/AppShell.h"
#include "shell/KeepAwakeController.h"
#include "shell/LogoutNotice.h"
#include "shell/QmlNavigator.h"
#include "shell/StudentPresence.h"
#include "shell/ToastService.h"

namespace varnelo {

struct AppContext
{
    AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    // The logic object of a screen the navigator is about to show.
    QObject *createController(Screen screen, const QVariantMap &arguments, ScreenContext context);
    // Shows a course's lesson screen above the course list; completes once it has left the stack.
    QCoro::Task<> showLessonScreen(QString courseId, QString courseName);
    // What a lesson screen's video view plays with; context is the lesson screen's.
    PlaybackDependencies playbackDependencies(ScreenContext context);

    // Core and platform.
    const BuildSettings &settings = BuildSettings::compiledIn();
    SystemClock clock;
    HttpClient http{clock, HttpClient::CaSource([this] { return settings.extraCaCertificates(); })};
    ApiConfig apiConfig{settings};
    QtPlatformInfo platformInfo;
    DeviceInfoProvider deviceInfo{platformInfo};
    KeychainSecureStore secureStore{clock,
                                    {QString::fromLatin1(SecureStorageService::kStudentId),
                                     QString::fromLatin1(SecureStorageService::kLoginToken),
                                     QString::fromLatin1(SecureStorageService::kLastLoginTime)}};
    SettingsPreferences preferences;
    PlayerPreferences playerPreferences{preferences};
    AppLifecycle lifecycle;
    SystemKeepAwake keepAwake;
    DesktopUrlOpener urlOpener;
    SystemClipboard clipboard;
    QtConnectivity connectivity;

    // Session.
    SecureStorageService secureStorage{secureStore, clock};
    NetworkDebugger networkDebugger{http, settings, apiConfig, clock};
    AuthService auth{http, apiConfig, deviceInfo, secureStorage, networkDebugger, clock};
    AppManager appManager{auth};

    // Resume.
    LastPlayAPI lastPlayApi{http, apiConfig, deviceInfo};
    LastPlayCache lastPlayCache{lastPlayApi, secureStorage, appManager, clock};
    ResumeCacheManager resumeCache{lastPlayApi, appManager, preferences, clock};

    // Lessons: the course records already read, while the student stays logged in.
    LessonCache lessonCache;
    // The lessons' PDF documents: the link from the server, else the direct file, opened in the
    // browser or put on the clipboard.
    DocumentDownloader documents{http, apiConfig, urlOpener, clipboard, platformInfo};

    // Monitoring. The navigation context is filled by the shell once it is built.
    AppLifecycleService appLifecycleService{lifecycle, clock};
    NavigationContextHolder navigationContext;
    NavigationService navigationService{navigationContext};
    GlobalNavigationLock navigationLock{clock};
    VideoNavigationService videoNavigation;
    ForceLogoutService forceLogout{appManager, navigationService, navigationLock, navigationContext, clock};
    // The last forced logout's reason, for the login screen after it.
    LogoutNotice logoutNotice{clock};
    EnhancedApiClient apiClient{http, apiConfig, secureStorage, forceLogout};
    ApiHelper apiHelper{apiClient, deviceInfo, forceLogout};
    HeartbeatService heartbeat{auth, apiHelper, secureStorage, forceLogout, clock};
    HeartbeatResponseHandler responseHandler{appManager, forceLogout, navigationService, heartbeat, preferences, clock};
    VideoTrackingService videoTracking{appManager, secureStorage, deviceInfo, apiClient, responseHandler};
    VideoLifecycleHandler videoLifecycle{appLifecycleService};

    // Player. The video engine of each player: one mpv core per chosen chapter. Tests that draw
    // the screens without video put their own engine here.
    PlayerEngineFactory createPlayerEngine = [this](QObject *parent) -> PlayerEngine * {
        return makeMpvEngine(settings, clock, parent).release();
    };

    // Shell. The keep-awake controller's session hold follows the lifecycle before the lifecycle
    // service does; its window hold follows once the window is shown.
    KeepAwakeController keepAwakeController{keepAwake, lifecycle};
    ToastService toasts;
    // The viewing time the playing course has left, in the player's bar and its warnings.
    CourseTimeLeft courseTimeLeft{appManager, toasts};
    // Keys, clicks and pointer movement in any window: whether someone still watches.
    StudentPresence presence;
    QmlNavigator navigator{clock};
    AppShell shell{navigationContext, toasts};
};

} // namespace varnelo
