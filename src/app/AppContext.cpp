/*
 * Ties the application's services together and makes the controller behind each screen. The
 * constructor connects the session first, then gives the navigator a factory that leads to
 * createController(). Controllers get references and pointers to this object's members, so it must
 * outlive them. Opening a course runs from the course list's opener to showLessonScreen(), which
 * pushes the screen, starts the controller the factory made and waits until the screen is gone.
 */
#include "app/AppContext.h"

#include "app/SessionWiring.h"
#include "catalogue/CourseListScreenController.h"
#include "lessons/LessonScreenController.h"
#include "player/VideoPlayerView.h"
#include "shell/LegalPageController.h"
#include "shell/LoginController.h"
#include "shell/WelcomeController.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

namespace varnelo {

AppContext::AppContext()
{
    // The services are matched to the struct's fields by position, so their order must follow its
    // declaration.
    connectSession(appManager, {&apiHelper, &heartbeat, &resumeCache, &lastPlayCache, &lessonCache, &http});
    connectLogoutNotice(forceLogout, logoutNotice);
    // The filter sees the application's events only if the Qt application object exists before
    // this constructor runs; without one, the step is skipped.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(&presence);
    navigator.setControllerFactory([this](Screen screen, const QVariantMap &arguments, ScreenContext context) {
        return createController(screen, arguments, context);
    });
}

// The controller is returned without a parent and no pointer to it is kept here, so its lifetime
// is up to the caller. A screen with no case gives nullptr.
QObject *AppContext::createController(Screen screen, const QVariantMap &arguments, ScreenContext context)
{
    switch (screen) {
    case Screen::Welcome:
        return new WelcomeController(context, clock);
    case Screen::Login:
        return new LoginController(
            context, LoginDependencies{clock, auth, appLifecycleService, appManager, resumeCache, urlOpener, clipboard,
                                       navigationContext, settings.passwordRecoveryUrl, &forceLogout, &logoutNotice});
    case Screen::Terms:
        return new LegalPageController(context, urlOpener, settings, settings.termsUrl,
                                       QStringLiteral("ไม่สามารถเปิดลิงก์ข้อกำหนดได้"));
    case Screen::Privacy:
        return new LegalPageController(context, urlOpener, settings, settings.privacyPolicyUrl,
                                       QStringLiteral("ไม่สามารถเปิดลิงก์นโยบายออนไลน์ได้"));
    case Screen::CourseList: {
        auto *controller = new CourseListScreenController(
            context, CourseListScreenDependencies{clock, appManager, lastPlayCache, navigationContext});
        // Session management starts after a delay, so the monitoring is in place before it runs.
        controller->logic().setMonitoring({&responseHandler, &heartbeat, &forceLogout, &navigationService});
        // The strings are moved on into the parameters of showLessonScreen(), whose coroutine
        // keeps them while it is suspended.
        controller->logic().setCourseOpener([this](QString courseId, QString courseName) {
            return showLessonScreen(std::move(courseId), std::move(courseName));
        });
        return controller;
    }
    case Screen::Lesson: {
        LessonScreenDependencies deps{clock,       appManager,   secureStorage,
                                      lastPlayApi, heartbeat,    toasts,
                                      lessonCache, connectivity, settings.reachabilityProbeHost};
        deps.registerScreen = [this, context] { navigationContext.setCurrentScreen(context); };
        deps.documents = &documents;
        deps.presence = &presence;
        // Dependencies are put together anew for each video view, with this screen's context, so
        // playback registers the right screen as current.
        deps.createVideoView = [this, context](VideoViewInputs inputs, QObject *parent) {
            return new VideoPlayerView(std::move(inputs), playbackDependencies(context), parent);
        };
        // A missing argument is not an error here: it turns into an empty string.
        auto *controller = new LessonScreenController(arguments.value(QStringLiteral("courseId")).toString(),
                                                      arguments.value(QStringLiteral("courseName")).toString(), deps);
        const ScreenId id = context.id;
        // Pops only while this lesson is on top. A repeated exit request, or one that comes after
        // another screen was pushed, would otherwise remove the wrong screen.
        QObject::connect(controller, &LessonScreenController::exitRequested, &navigator, [this, id] {
            if (navigator.topScreen() == id)
                navigator.pop();
        });
        // Disposed as soon as the screen leaves the stack, also by a forced navigation, not
        // only when its item is destroyed after the transition.
        QObject::connect(&navigator, &QmlNavigator::topScreenChanged, controller, [this, controller, id] {
            // The signal also fires when another screen merely covers this one, hence the check.
            // It can fire again after the lesson has left, so dispose() must bear being called
            // more than once.
            if (!navigator.isShown(id))
                controller->dispose();
        });
        return controller;
    }
    }
    return nullptr;
}

// The engine factory is looked up when a player is made, not here, so createPlayerEngine may be
// set later; while it is unset the view gets a null engine.
PlaybackDependencies AppContext::playbackDependencies(ScreenContext context)
{
    return PlaybackDependencies{
        clock,
        heartbeat,
        lifecycle,
        appManager,
        videoLifecycle,
        videoNavigation,
        [this](const QString &chapterId, const QString &courseId, qint64 position, const QString &lessonId,
               const QString &studentId, const QObject *player) {
            // Not awaited: a slow report never holds up the player, and ends with it.
            videoTracking.sendPlayingEvent(chapterId, courseId, position, lessonId, studentId, player);
        },
        [this](QObject *parent) -> PlayerEngine * { return createPlayerEngine ? createPlayerEngine(parent) : nullptr; },
        [this, context] { navigationContext.setCurrentScreen(context); },
        &playerPreferences,
        &courseTimeLeft};
}

// Parameters are taken by value because the coroutine outlives the call that started it. The task
// completes when the lesson has left the stack, so a caller can await the whole visit.
QCoro::Task<> AppContext::showLessonScreen(QString courseId, QString courseName)
{
    const ScreenId id = navigator.push(
        Screen::Lesson, {{QStringLiteral("courseId"), courseId}, {QStringLiteral("courseName"), courseName}});
    // The controller exists only once push() has run the factory. If it is missing or of another
    // type the cast gives null and nothing is started.
    if (auto *lessons = qobject_cast<LessonScreenController *>(navigator.controllerOf(id)))
        lessons->start();
    // Checked before the first wait, so a screen already gone does not leave the task hanging.
    // Other navigation raises the same signal, so the state is tested again after each one.
    while (navigator.isShown(id))
        co_await qCoro(&navigator, &QmlNavigator::topScreenChanged);
}

} // namespace varnelo
