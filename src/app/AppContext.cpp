#include "app/AppContext.h"

#include "app/SessionWiring.h"
#include "catalogue/CourseListScreenController.h"
#include "shell/LegalPageController.h"
#include "shell/LoginController.h"
#include "shell/WelcomeController.h"

namespace varnelo {

AppContext::AppContext()
{
    connectSession(appManager, {&apiHelper, &heartbeat, &resumeCache, &lastPlayCache});
    navigator.setControllerFactory(
        [this](Screen screen, const QVariantMap &arguments, ScreenContext context) {
            return createController(screen, arguments, context);
        });
}

QObject *AppContext::createController(Screen screen, const QVariantMap &arguments, ScreenContext context)
{
    Q_UNUSED(arguments);
    switch (screen) {
    case Screen::Welcome:
        return new WelcomeController(context, clock);
    case Screen::Login:
        return new LoginController(context, LoginDependencies{clock, auth, appLifecycleService, appManager, resumeCache,
                                                              urlOpener, clipboard, navigationContext,
                                                              settings.passwordRecoveryUrl, &forceLogout});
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
        return controller;
    }
    }
    return nullptr;
}

} // namespace varnelo
