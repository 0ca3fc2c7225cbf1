#pragma once
// A lesson screen drawn offscreen over the real shell, against the local TLS peer in virtual
// time: logged in with one course "C1", the welcome screen under it, the lessons loaded and
// the stack settled. The lesson and player screen tests both start here.

#include "app/ShellLoader.h"
#include "lessons/LessonFixture.h"
#include "shell/QmlNavigator.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"
#include "support/ShownShell.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>

namespace varnelo::test {

struct LessonShell
{
    // prepare runs once the student is logged in, before the screen opens; courseName is the
    // name the course list hands the screen.
    explicit LessonShell(QSize size, const Json &course = lessonCourse(),
                         const std::function<void(LessonFixture &)> &prepare = {},
                         const QString &courseName = QStringLiteral("ฟิสิกส์ ม.4"))
    {
        f.logInWith(Json{{"C1", course}});
        if (prepare)
            prepare(f);
        f.toasts.init(navigator);
        navigator.setControllerFactory(
            [this, courseName](Screen screen, const QVariantMap &, ScreenContext context) -> QObject * {
                if (screen == Screen::Welcome)
                    return new WelcomeController(context, f.clock);
                if (screen != Screen::Lesson)
                    return nullptr;
                auto *controller = f.screen(QStringLiteral("C1"), courseName).release();
                QObject::connect(controller, &LessonScreenController::exitRequested, &navigator,
                                 [this] { navigator.pop(); });
                return controller;
            });
        window = showShell(shell, size);
        navigator.push(Screen::Welcome);
        lessonScreen = navigator.push(Screen::Lesson, {{QStringLiteral("courseId"), QStringLiteral("C1")},
                                                       {QStringLiteral("courseName"), courseName}});
        controller = qobject_cast<LessonScreenController *>(navigator.controllerOf(lessonScreen));
        const int judged = f.resumeJudgements();
        controller->start();
        if (!waitUntil([&] { return f.resumeJudgements() > judged && !controller->isLoading(); }))
            qFatal("the lessons and the last-play record never arrived");
        if (!waitUntil([this] { return !find("screenStack")->property("busy").toBool(); }))
            qFatal("the stack never settled");
    }

    QQuickItem *find(const QString &name) const { return findIn(window->contentItem(), name); }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    bool resumeDialogOpened() const
    {
        QObject *popup = window->findChild<QObject *>(QStringLiteral("resumeDialog"));
        return popup && popup->property("opened").toBool();
    }
    // The object name of the focused item, or of its nearest named ancestor.
    QString focusName() const
    {
        QQuickItem *item = window->activeFocusItem();
        while (item && item->objectName().isEmpty())
            item = item->parentItem();
        return item ? item->objectName() : QString();
    }
    // Tab until the named item has the focus; the names met on the way, in order.
    QStringList tabTo(const QString &name)
    {
        QStringList met;
        for (int i = 0; i < 40 && focusName() != name; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            met << focusName();
        }
        return met;
    }
    void save(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    LessonFixture f;
    QmlNavigator navigator{f.clock};
    ShellLoader shell{navigator};
    QQuickWindow *window = nullptr;
    ScreenId lessonScreen = 0;
    LessonScreenController *controller = nullptr;
};

} // namespace varnelo::test
