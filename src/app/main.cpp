// varnelo online: start-up of the desktop client.

#include "app/AppContext.h"
#include "app/GraphicsDriverPreloader.h"
#include "app/ShellLoader.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "core/Version.h"
#include "shell/PasswordAccessibility.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QQuickWindow>
#include <clocale>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace varnelo;

namespace {

// Memory that a window of ours keeps without showing anything for it: before the first window.
void keepIdleMemoryLow()
{
    // Qt sizes the atlas of small textures to the window (2048 x 1024, 8 MB, which a software
    // renderer keeps in our memory) at the first small picture; ours fit a far smaller one.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
}

// Once the first frame is out (before it, fresh pages for every large block would slow the
// start): large blocks (a picture decoded at full size before it is scaled, a login reply)
// are given back to the system when freed. Left to itself, glibc raises this threshold after
// the first such block is freed and keeps the later ones in a heap it seldom returns.
void returnLargeBlocksAfterFirstFrame(QQuickWindow *window)
{
#ifdef __GLIBC__
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
#else
    Q_UNUSED(window);
#endif
}

// For bench/startup.sh: report the first frame on stdout, and quit after it when asked.
void reportFirstFrame(QQuickWindow *window, const QElapsedTimer &sinceMain)
{
    const QByteArray probe = qgetenv("VARNELO_STARTUP_PROBE");
    if (probe.isEmpty())
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceMain, probe] {
            std::printf("first-frame %lld\n", static_cast<long long>(sinceMain.elapsed()));
            std::fflush(stdout);
            if (probe == "exit")
                QCoreApplication::quit();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

struct Ui
{
    std::unique_ptr<ShellLoader> shell;
};

QCoro::Task<> startUp(AppContext &context, Ui &ui, const QElapsedTimer &sinceMain)
{
    // The display stays awake from before the first frame: a student watching a lesson
    // does not touch the mouse for long stretches.
    co_await context.keepAwakeController.forceAlwaysOn();
    Log::line(QStringLiteral("🔆 Simple Wakelock Manager: หน้าจอจะไม่มืดเลยตลอดการใช้แอป"));

    // The shell window with the welcome screen as its first screen.
    ui.shell = std::make_unique<ShellLoader>(context.navigator);
    QQuickWindow *window = ui.shell->window();
    if (!window) {
        Log::line(QStringLiteral("❌ The application window could not be created"));
        QCoreApplication::exit(1);
        co_return;
    }
    reportFirstFrame(window, sinceMain);
    returnLargeBlocksAfterFirstFrame(window);
    context.lifecycle.followWindow(window);
    // Keeps the display awake for the life of the window, not only of the first screen.
    context.keepAwakeController.holdForWindow();
    context.navigator.push(Screen::Welcome);

    // After the first frame, and after every frame in which the shown screen changed.
    context.shell.scheduleHandOver(window, &context.navigator);
    QObject::connect(&context.navigator, &QmlNavigator::topScreenChanged, window,
                     [&context, window] { context.shell.scheduleHandOver(window, &context.navigator); });
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    // Qt's and QML's warnings in our log, masked and in order, from the first one on.
    Log::captureQtMessages();
    keepIdleMemoryLow();

    // The video engine draws through OpenGL: the scene graph must use it from the first window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const GraphicsDriverPreloader graphicsDriver;
    QCoreApplication::setOrganizationName(QStringLiteral("varnelo"));
    QCoreApplication::setApplicationName(QStringLiteral("varnelo-online"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version::kPackage));
    // The window's title is the display name: a different display name would be appended to it.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(version::kTitle));
    // The video engine reads numbers in the C locale (Qt has just set the locale from the
    // environment).
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Thai needs a family that has its glyphs.
    QGuiApplication::setFont(QFont(QStringLiteral("Loma")));
    // Before any screen exists: the password field gets its own accessible interface.
    installPasswordAccessibility();

    // Every HTTPS connection verifies the server's certificate against the system store (plus
    // the build's extra CA); the client has no way to turn that off.
    AppContext context;

    // The lifecycle service observes the application before any window exists, so that no
    // state change is missed.
    context.lifecycle.follow(&app);
    context.appLifecycleService.initialize();
    logs::appLifecycle(QStringLiteral("🚀 Lifecycle service started"));

    Ui ui;
    startUp(context, ui, sinceMain);
    const int code = app.exec();
    context.keepAwakeController.releaseWindow();
    return code;
}
