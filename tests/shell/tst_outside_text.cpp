// Text that comes from outside (the server's names, e-mail addresses, messages and notices) on
// every screen, drawn offscreen over the real shell: it is never taken for markup, so it can
// neither fetch a picture from some host nor show a local file, and marks stacked on a letter
// stay inside the label's box. A last check reads the QML sources: every text they draw goes
// through the one plain label. Set VARNELO_SCREENSHOT_DIR to keep pictures.

#include "app/ShellLoader.h"
#include "catalogue/CourseListScreenController.h"
#include "lessons/LessonShell.h"
#include "models/UserData.h"
#include "player/DesktopVideoPlayer.h"
#include "shell/QmlNavigator.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"
#include "support/LoginFixture.h"
#include "support/ShownShell.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// A plain HTTP listener on the loopback: notes the path of every request and answers 404, so
// a client that fetches from it moves on at once.
class PictureTrap : public QObject
{
public:
    PictureTrap()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("the picture trap cannot listen");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    const QList<QByteArray> request = socket->readLine().split(' ');
                    paths << QString::fromLatin1(request.value(1));
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }

    int connections = 0;
    QStringList paths;

private:
    QTcpServer m_server;
};

// What a hostile server puts into every text it sends: markup, a picture on another host and a
// picture on this computer. The local picture is pure green, a colour no screen uses.
struct HostileText
{
    HostileText()
    {
        QImage green(24, 24, QImage::Format_RGB32);
        green.fill(qRgb(0, 255, 0));
        localPicture = dir.filePath(QStringLiteral("pixel.png"));
        if (!green.save(localPicture))
            qFatal("cannot write the local picture");
    }
    // marker names the field, so the test can tell that the text reached the screen.
    QString operator()(const QString &marker) const
    {
        return marker + QStringLiteral(" <b>x</b><img src=\"") + trap.url(QStringLiteral("pixel.png"))
               + QStringLiteral("\"><img src=\"") + QUrl::fromLocalFile(localPicture).toString()
               + QStringLiteral("\">");
    }
    std::string utf8(const QString &marker) const { return (*this)(marker).toStdString(); }

    QTemporaryDir dir;
    QString localPicture;
    PictureTrap trap;
};

// A letter with 200 marks stacked on it, above and below.
QString stackedMarks(const QString &marker)
{
    static const QList<char16_t> marks{0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E38, 0x0E39, 0x0E47,
                                       0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E4D, 0x0E4E};
    QString text = marker + QStringLiteral(" ก");
    for (int i = 0; i < 200; ++i)
        text += QChar(marks[i % marks.size()]);
    return text;
}

// The student's record as the login reply gives it: two active courses and an expired one.
Json studentReply(const std::function<std::string(const QString &)> &text)
{
    const auto course = [&](const QString &name, bool expired) {
        Json c = {{"course_name", text(name)},
                  {"course_play_length", 36000},
                  {"course_play_left", 3725},
                  {"course_vdo_length", 5400},
                  {"expiration_day_left", expired ? 0 : 30},
                  {"expiration_datetime", "2026-12-31 23:59:59"}};
        if (expired)
            c["expiration_already"] = 1;
        return c;
    };
    Json courses = {{"C1", course(QStringLiteral("CourseOne"), false)},
                    {"C2", course(QStringLiteral("CourseTwo"), false)},
                    {"C3", course(QStringLiteral("CourseOld"), true)}};
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", "std-7001"},
              {"login_token", json::str(kToken)},
              {"student_firstname", text(QStringLiteral("FirstName"))},
              {"student_lastname", text(QStringLiteral("LastName"))},
              {"student_first_email_address", text(QStringLiteral("Email"))},
              {"relation_to_course", Json::array({"C1", "C2", "C3"})},
              {"list_course_lesson_chapter", courses}}}};
}

// One course of one lesson with one chapter that has a video, as the lesson screen reads it.
Json lessonReply(const std::function<std::string(const QString &)> &text)
{
    Json chapter{{"chapter_name", text(QStringLiteral("ChapterName"))},
                 {"chapter_video_length", 754},
                 {"chapter_video_path", "https://127.0.0.1/media/hls/a/index.m3u8"}};
    Json lesson{{"lesson_name", text(QStringLiteral("LessonName"))}};
    lesson["list_chapter"] = Json{{"C0105", chapter}};
    Json course{{"course_id", "C1"}, {"course_name", text(QStringLiteral("CourseName"))}};
    course["list_lesson_chapter"] = Json{{"L0102", lesson}};
    return course;
}

// The login and course list screens over the real shell, with the login services of LoginFixture.
struct CatalogueShell
{
    explicit CatalogueShell(QSize size)
    {
        navigator.setControllerFactory([this](Screen screen, const QVariantMap &, ScreenContext context) -> QObject * {
            if (screen == Screen::Login)
                return new LoginController(context, LoginDependencies{f.clock, f.auth, f.lifecycleService, f.appManager,
                                                                      f.resumeCache, f.opener, f.clipboard, f.holder,
                                                                      f.settings.passwordRecoveryUrl});
            if (screen == Screen::CourseList)
                return new CourseListScreenController(
                    context, CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
            return nullptr;
        });
        window = showShell(shell, size);
    }

    // The course list of this student, the first course watched a moment ago; the start-up
    // steps run in virtual time and the user menu is open.
    void showCourseList(const Json &reply)
    {
        CourseListLogic::resetProcessFlags();
        f.appManager.setUserData(UserData::fromApiResponse(reply));
        f.lastPlayCache.saveToCache(QStringLiteral("C1"),
                                    {{"course_id", "C1"},
                                     {"lesson_id", "L1"},
                                     {"chapter_id", "CH1"},
                                     {"start_datetime", json::str(f.clock.now().toString("yyyy-MM-dd HH:mm:ss"))}});
        navigator.push(Screen::CourseList);
        for (int i = 0; i < 30; ++i) {
            f.clock.advance(100);
            QCoreApplication::processEvents();
        }
        QQuickItem *screen = find("courseListScreen");
        if (!screen || !QMetaObject::invokeMethod(screen, "openUserMenu"))
            qFatal("no course list");
        QObject *menu = window->findChild<QObject *>(QStringLiteral("userMenu"));
        if (!menu || !waitUntil([menu] { return menu->property("opened").toBool(); }))
            qFatal("the user menu did not open");
    }

    QQuickItem *find(const char *name) const
    {
        return LessonShell::findIn(window->contentItem(), QString::fromLatin1(name));
    }

    LoginFixture f;
    QmlNavigator navigator{f.clock};
    ShellLoader shell{navigator};
    QQuickWindow *window = nullptr;
};

// The lesson screen with the offer to resume open.
struct ResumeOffered : LessonShell
{
    explicit ResumeOffered(const std::function<std::string(const QString &)> &text)
        : LessonShell(QSize(1280, 800), lessonReply(text), {},
                      QString::fromStdString(text(QStringLiteral("CourseName"))))
    {
        controller->toggleLesson(0); // its chapter cards shown
        f.clock.advance(ResumeOffer::kDelayMs);
        if (!waitUntil([this] { return resumeDialogOpened(); }))
            qFatal("no offer to resume");
    }
};

// The lesson screen playing its chapter, the student's e-mail address over the picture.
struct Playing : LessonShell
{
    explicit Playing(const std::function<std::string(const QString &)> &text)
        : LessonShell(
            QSize(1280, 800), lessonReply(text),
            [text](LessonFixture &f) {
                f.lastPlay = std::nullopt;
                UserData user = *f.appManager.userData();
                user.email = QString::fromStdString(text(QStringLiteral("Email")));
                f.appManager.setUserData(user);
            },
            QString::fromStdString(text(QStringLiteral("CourseName"))))
    {
        controller->chooseChapter(0, 0);
        if (!waitUntil([this] { return f.heartbeat.isActive(); }))
            qFatal("the heartbeat never started");
        f.clock.advance(VideoPlayerView::kHeartbeatRetryMs);
        if (!waitUntil([this] { return find(QStringLiteral("inlinePlayer")) && f.engine; }))
            qFatal("the player never appeared");
        f.engine->startPlaying(600);
        f.engine->reportPosition(100);
    }
    DesktopVideoPlayer *player() const { return controller->videoView()->player()->player(); }
};

QString describe(QQuickItem *item)
{
    QStringList path;
    for (QQuickItem *up = item; up && path.size() < 4; up = up->parentItem())
        if (!up->objectName().isEmpty())
            path.prepend(up->objectName());
    return QStringLiteral("%1 [%2] \"%3\"")
        .arg(QString::fromLatin1(item->metaObject()->className()), path.join(QLatin1Char('/')),
             item->property("text").toString().left(48));
}

// Every text item of the window, shown or not, popups included.
void collectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
        out << item;
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}
QList<QQuickItem *> textItems(QQuickWindow *window)
{
    QList<QQuickItem *> out;
    collectTexts(window->contentItem(), out);
    return out;
}

// Pixels of the local picture, also under a scrim.
int localPicturePixels(const QImage &picture)
{
    int count = 0;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(line[x]) > 100 && qRed(line[x]) < 16 && qBlue(line[x]) < 16)
                ++count;
    }
    return count;
}

void save(const QImage &picture, const QString &name)
{
    const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Two pictures of separate windows differ by a level or two where a fade (the menu's dimming)
// stopped a frame apart; a mark drawn where it does not belong differs by far more.
bool alike(QRgb a, QRgb b)
{
    constexpr int kTolerance = 8;
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance
           && std::abs(qBlue(a) - qBlue(b)) <= kTolerance && std::abs(qAlpha(a) - qAlpha(b)) <= kTolerance;
}

// The window once nothing in it has moved for a while (fades, slides and list entrances done).
QImage stillPicture(QQuickWindow *window)
{
    QImage last = window->grabWindow();
    QElapsedTimer unchanged;
    unchanged.start();
    const bool settled = waitUntil([&] {
        const QImage now = window->grabWindow();
        if (now != last) {
            last = now;
            unchanged.restart();
        }
        return unchanged.elapsed() >= 300;
    });
    if (!settled)
        qWarning("the window never stood still");
    return last;
}

// No text of the window is taken for markup, every hostile field reached a text, no request
// reached the trap and no local picture is drawn. The trap's last request comes from a rich
// text of the test's own, made after the screens: once it arrives, any picture the screens
// asked for would have arrived before it.
void verifyPlain(QQuickWindow *window, HostileText &hostile, const QStringList &markers, const QString &shot)
{
    const QList<QQuickItem *> texts = textItems(window);
    QStringList rich;
    QStringList shownText;
    for (QQuickItem *item : texts) {
        const QString text = item->property("text").toString();
        shownText << text;
        // A text field's hint is drawn by the style, from a text of our own.
        const bool plain = item->inherits("QQuickPlaceholderText") ? !Qt::mightBeRichText(text)
                                                                   : item->property("textFormat").toInt() == 0;
        // The ones with markup in them first: they show the fault.
        if (!plain)
            text.contains(QLatin1Char('<')) ? rich.prepend(describe(item)) : rich.append(describe(item));
    }
    QVERIFY2(rich.isEmpty(), qPrintable(QStringLiteral("%1 texts taken for markup, among them:\n").arg(rich.size())
                                        + rich.mid(0, 6).join(QLatin1Char('\n'))));
    for (const QString &marker : markers)
        QVERIFY2(std::any_of(shownText.begin(), shownText.end(), [&](const QString &t) { return t.contains(marker); }),
                 qPrintable(marker + QStringLiteral(" is drawn nowhere")));

    const QImage picture = stillPicture(window);
    save(picture, shot);
    QCOMPARE(localPicturePixels(picture), 0);

    QQmlComponent canary(qmlEngine(window));
    canary.setData("import QtQuick\nText { textFormat: Text.RichText }", QUrl());
    std::unique_ptr<QObject> made(canary.create());
    auto *item = qobject_cast<QQuickItem *>(made.get());
    QVERIFY(item);
    item->setParentItem(window->contentItem());
    item->setProperty("text", QStringLiteral("<img src=\"%1\">").arg(hostile.trap.url(QStringLiteral("canary.png"))));
    QVERIFY(waitUntil([&] { return hostile.trap.paths.contains(QStringLiteral("/canary.png")); }));
    QCOMPARE(hostile.trap.paths, QStringList{QStringLiteral("/canary.png")});
    QCOMPARE(hostile.trap.connections, 1);
    hostile.trap.paths.clear();
    hostile.trap.connections = 0;
}

// Parts of the QML sources: comments and the contents of string literals blanked out, so
// that only code is read.
QString codeOf(const QString &source)
{
    QString out = source;
    enum { Code, Line, Block, String } state = Code;
    QChar quote;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = Line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = Block;
            else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
                state = String;
                quote = c;
                continue;
            }
            if (state != Code)
                out[i] = QLatin1Char(' ');
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size())
                    out[++i] = QLatin1Char(' ');
            } else if (c == quote) {
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return out;
}

// The body of the object that opens at the brace at open, without its nested objects' bodies.
QString ownBody(const QString &code, qsizetype open)
{
    QString body;
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('{'))
            ++depth;
        else if (code[i] == QLatin1Char('}') && --depth == 0)
            break;
        else if (depth == 1)
            body += code[i];
    }
    return body;
}

int lineOf(const QString &code, qsizetype at) { return int(code.left(at).count(QLatin1Char('\n'))) + 1; }

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // A blinking text cursor would keep the window from ever standing still.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }

    void outsideTextIsDrawnPlain_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("login error, notice and dialog") << "login";
        QTest::newRow("course list and user menu, desktop bar") << "courses 1280x800";
        QTest::newRow("course list, sidebar") << "courses 800x500";
        QTest::newRow("lesson screen and the offer to resume") << "lessons";
        QTest::newRow("player, its speed menu and full screen") << "player";
    }
    void outsideTextIsDrawnPlain()
    {
        QFETCH(QString, scene);
        HostileText hostile;
        const auto text = [&hostile](const QString &marker) { return hostile.utf8(marker); };
        const QString shot =
            QStringLiteral("outside-text-") + QString(scene).replace(QLatin1Char(' '), QLatin1Char('-'));

        if (scene == QLatin1String("login")) {
            CatalogueShell s(QSize(1280, 800));
            s.navigator.push(Screen::Login);
            auto *login = qobject_cast<LoginController *>(s.navigator.controllerOf(*s.navigator.topScreen()));
            QVERIFY(login);
            s.f.clock.advance(LoginController::kCardDelayMs);
            login->setUsername(QStringLiteral("alice"));
            login->setPassword(kPassword);
            s.f.loginReply =
                TestReply::json({{"AppMessage", "Login failed"}, {"error", text(QStringLiteral("LoginMessage"))}});
            login->login();
            QVERIFY(waitUntil([&] { return !login->isLoading() && s.find("errorBox")->isVisible(); }));
            // A server notice and a server dialog over it.
            s.navigator.showSnackBar(SnackBar{hostile(QStringLiteral("NoticeText")),
                                              hostile(QStringLiteral("NoticeTitle")), QColor(0xFFFF9800), 60000,
                                              hostile(QStringLiteral("NoticeAction")), [] {}});
            auto answer = start(s.navigator.showDialog(DialogRequest{hostile(QStringLiteral("DialogTitle")),
                                                                     hostile(QStringLiteral("DialogMessage")),
                                                                     {hostile(QStringLiteral("DialogButton"))},
                                                                     true}));
            QObject *dialog = s.window->findChild<QObject *>(QStringLiteral("appDialog"));
            QVERIFY(dialog && waitUntil([dialog] { return dialog->property("opened").toBool(); }));
            verifyPlain(s.window, hostile,
                        {"LoginMessage", "NoticeText", "NoticeTitle", "NoticeAction", "DialogTitle", "DialogMessage",
                         "DialogButton"},
                        shot);
            s.navigator.closeDialogs();
            QVERIFY(waitUntil([&] { return answer.done(); }));
        } else if (scene.startsWith(QLatin1String("courses"))) {
            const bool sidebar = scene.endsWith(QLatin1String("800x500"));
            CatalogueShell s(sidebar ? QSize(800, 500) : QSize(1280, 800));
            s.showCourseList(studentReply(text));
            QVERIFY(s.find(sidebar ? "sidebar" : "desktopBar"));
            verifyPlain(s.window, hostile, {"FirstName", "LastName", "Email", "CourseOne", "CourseTwo"}, shot);
        } else if (scene == QLatin1String("lessons")) {
            ResumeOffered s(text);
            verifyPlain(s.window, hostile, {"CourseName", "LessonName", "ChapterName"}, shot);
        } else {
            Playing s(text);
            QQuickItem *speed = s.find(QStringLiteral("speedMenu"));
            QVERIFY(speed);
            QObject *popup = speed->property("popup").value<QObject *>();
            QVERIFY(popup && QMetaObject::invokeMethod(popup, "open"));
            QVERIFY(waitUntil([popup] { return popup->property("opened").toBool(); }));
            verifyPlain(s.window, hostile, {"CourseName", "LessonName", "ChapterName", "Email"}, shot);
            if (QTest::currentTestFailed())
                return;
            QMetaObject::invokeMethod(popup, "close");
            s.player()->enterFullscreen();
            QVERIFY(waitUntil([&] { return s.find(QStringLiteral("fullscreenPage")); }));
            QVERIFY(waitUntil([&] { return s.find(QStringLiteral("fullscreenPage"))->opacity() == 1.0; }));
            verifyPlain(s.window, hostile, {"Email"}, shot + QStringLiteral("-full"));
        }
    }

    // Marks stacked on a letter rise far above its line and sink below it. Drawn with them, a
    // screen differs from the same screen with the bare letter only inside the boxes of the
    // labels that hold the text.
    void stackedMarksStayInTheirLabel_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("course list and user menu") << "courses";
        QTest::newRow("lesson screen and the offer to resume") << "lessons";
    }
    void stackedMarksStayInTheirLabel()
    {
        QFETCH(QString, scene);
        const auto bare = [](const QString &marker) { return (marker + QStringLiteral(" ก")).toStdString(); };
        const auto stacked = [](const QString &marker) { return stackedMarks(marker).toStdString(); };

        QImage plainPicture;
        QImage markedPicture;
        QList<QRectF> boxes;
        const auto take = [&](QQuickWindow *window, bool marked) {
            const QImage picture = stillPicture(window);
            if (!marked) {
                plainPicture = picture;
                return;
            }
            markedPicture = picture;
            for (QQuickItem *item : textItems(window))
                if (item->isVisible() && item->property("text").toString().contains(QChar(0x0E4E)))
                    boxes << item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(-1, -1, 1, 1);
        };
        if (scene == QLatin1String("courses")) {
            for (bool marked : {false, true}) {
                CatalogueShell s(QSize(1280, 800));
                s.showCourseList(studentReply(marked ? stacked : bare));
                take(s.window, marked);
            }
        } else {
            for (bool marked : {false, true}) {
                ResumeOffered s(marked ? stacked : bare);
                take(s.window, marked);
            }
        }
        QVERIFY(!boxes.isEmpty());
        save(markedPicture, QStringLiteral("stacked-marks-") + scene);
        QCOMPARE(markedPicture.size(), plainPicture.size());

        int outside = 0;
        QRect first;
        for (int y = 0; y < markedPicture.height(); ++y)
            for (int x = 0; x < markedPicture.width(); ++x) {
                if (alike(markedPicture.pixel(x, y), plainPicture.pixel(x, y)))
                    continue;
                const QPointF centre(x + 0.5, y + 0.5);
                if (std::any_of(boxes.begin(), boxes.end(), [&](const QRectF &box) { return box.contains(centre); }))
                    continue;
                if (outside++ == 0)
                    first = QRect(x, y, 1, 1);
            }
        QVERIFY2(outside == 0, qPrintable(QStringLiteral("%1 pixels drawn outside the labels, the first at %2, %3")
                                              .arg(outside)
                                              .arg(first.x())
                                              .arg(first.y())));
    }

    // A new label cannot forget: in the QML sources no text element but the plain label, no
    // text format set anywhere else, no tooltip but the plain hint, no button but ActionButton,
    // and every other control that shows a text draws it with an item of its own.
    void sourcesDrawTextOnlyThroughThePlainLabel()
    {
        const QRegularExpression element(QStringLiteral(
            R"((?<![\w.])(Text|Label|TextEdit|TextArea|ToolTip|Button|RoundButton|ToolButton|TabButton|DelayButton|)"
            R"(CheckBox|RadioButton|Switch|ItemDelegate|CheckDelegate|RadioDelegate|SwitchDelegate|SwipeDelegate|)"
            R"(MenuItem|MenuBarItem|Menu|Dialog|GroupBox|ComboBox|SpinBox|Tumbler)\s*\{)"));
        const QRegularExpression attachedTip(QStringLiteral(R"((?<![\w])ToolTip\s*\.)"));
        const QRegularExpression format(QStringLiteral(R"(\btextFormat\s*:)"));
        const QRegularExpression placeholder(QStringLiteral(R"(\bplaceholderText\s*:\s*(.*))"));
        const QRegularExpression literal(QStringLiteral(R"(^"\s*"\s*$)"));
        const QMap<QString, QString> wrappers{{QStringLiteral("Label"), QStringLiteral("PlainLabel.qml")},
                                              {QStringLiteral("ToolTip"), QStringLiteral("Hint.qml")},
                                              {QStringLiteral("Button"), QStringLiteral("ActionButton.qml")}};

        QStringList faults;
        int files = 0;
        QDirIterator it(QStringLiteral(VARNELO_SOURCE_DIR "/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString fileName = it.fileInfo().fileName();
            const QString source = QString::fromUtf8(file.readAll());
            const QString code = codeOf(source);
            const QString where = it.fileInfo().dir().dirName() + QLatin1Char('/') + fileName + QLatin1Char(':');
            for (auto m = element.globalMatch(code); m.hasNext();) {
                const auto match = m.next();
                const QString type = match.captured(1);
                if (wrappers.value(type) == fileName)
                    continue;
                const QString body = ownBody(code, match.capturedEnd() - 1);
                // A control that draws its text with its own plain label (and a list's entries
                // with their own delegate) is allowed.
                const bool ownContent =
                    !QStringList{"Text", "Label", "TextEdit", "TextArea", "ToolTip", "Button"}.contains(type)
                    && body.contains(QRegularExpression(QStringLiteral(R"(\bcontentItem\s*:)")))
                    && (type != QLatin1String("ComboBox")
                        || body.contains(QRegularExpression(QStringLiteral(R"(\bdelegate\s*:)"))));
                if (!ownContent)
                    faults << where + QString::number(lineOf(code, match.capturedStart(1))) + QStringLiteral(" ")
                                  + type;
            }
            for (auto m = attachedTip.globalMatch(code); m.hasNext();)
                faults << where + QString::number(lineOf(code, m.next().capturedStart())) + QStringLiteral(" ToolTip.");
            if (fileName != QLatin1String("PlainLabel.qml"))
                for (auto m = format.globalMatch(code); m.hasNext();)
                    faults << where + QString::number(lineOf(code, m.next().capturedStart()))
                                  + QStringLiteral(" textFormat");
            // The style draws a field's hint itself, so it is only ever a text of our own.
            for (auto m = placeholder.globalMatch(code); m.hasNext();) {
                const auto match = m.next();
                if (!literal.match(match.captured(1).trimmed()).hasMatch())
                    faults << where + QString::number(lineOf(code, match.capturedStart()))
                                  + QStringLiteral(" placeholderText");
            }
        }
        QVERIFY(files > 40);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
