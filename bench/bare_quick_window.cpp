// The baseline of startup.sh and memory.sh: a bare Qt Quick window of the application's first
// size, with the same scene graph set-up, that reports its first frame and quits; with --stay
// it stays open after that. With --draw it also shows one white card with a line of Thai text:
// what drawing anything at all costs (the bare window only clears, so it never builds a shader).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    bool stay = false;
    bool draw = false;
    for (int i = 1; i < argc; ++i) {
        stay |= std::strcmp(argv[i], "--stay") == 0;
        draw |= std::strcmp(argv[i], "--draw") == 0;
    }
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(
        draw ? "import QtQuick\n"
               "Window { width: 1280; height: 800; visible: true; color: \"black\"\n"
               "  Rectangle { x: 40; y: 40; width: 300; height: 200; radius: 12; color: \"white\"\n"
               "    Text { anchors.centerIn: parent; font.family: \"Loma\"; font.pixelSize: 18;\n"
               "           text: \"\\u0e04\\u0e2d\\u0e23\\u0e4c\\u0e2a\\u0e40\\u0e23\\u0e35\\u0e22\\u0e19\" } } }"
             : "import QtQuick\nWindow { width: 1280; height: 800; visible: true; color: \"black\" }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceMain, stay] {
            std::printf("first-frame %lld\n", static_cast<long long>(sinceMain.elapsed()));
            std::fflush(stdout);
            if (!stay)
                QCoreApplication::quit();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return app.exec();
}
