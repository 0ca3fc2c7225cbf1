// The QML shell and screens, drawn offscreen: the navigator behind the stack, the welcome
// and login screens with the keyboard and accessibility, and the terms and privacy screens.
// Set VARNELO_SCREENSHOT_DIR to keep a picture of each login state.

#include "app/ShellLoader.h"
#include "catalogue/CourseListScreenController.h"
#include "shell/AppShell.h"
#include "shell/LegalPageController.h"
#include "shell/LogoutNotice.h"
#include "shell/PasswordAccessibility.h"
#include "shell/QmlNavigator.h"
#include "shell/ToastService.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"
#include "support/LoginFixture.h"
#include "support/ShownShell.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// The login services of LoginFixture behind the real QML shell.
struct Shell
{
    // The default size is the wide layout; tests that need a narrow or square window pass their
    // own.
    explicit Shell(QSize size = {1280, 800})
    {
        // The factory must be in place before a test pushes its first screen, because the
        // navigator gets each screen's logic from it. It captures this, so a Shell has to stay
        // where it was built, and the controllers borrow the services held in f.
        navigator.setControllerFactory([this](Screen screen, const QVariantMap &, ScreenContext context) -> QObject * {
            switch (screen) {
            case Screen::Welcome:
                return new WelcomeController(context, f.clock);
            case Screen::Login:
                return new LoginController(context,
                                           LoginDependencies{f.clock, f.auth, f.lifecycleService, f.appManager,
                                                             f.resumeCache, f.opener, f.clipboard, f.holder,
                                                             f.settings.passwordRecoveryUrl, nullptr, &notice});
            case Screen::Terms:
                return new LegalPageController(context, f.opener, f.settings, f.settings.termsUrl,
                                               QStringLiteral("ไม่สามารถเปิดลิงก์ข้อกำหนดได้"));
            case Screen::Privacy:
                return new LegalPageController(context, f.opener, f.settings, f.settings.privacyPolicyUrl,
                                               QStringLiteral("ไม่สามารถเปิดลิงก์นโยบายออนไลน์ได้"));
            case Screen::CourseList:
                return new CourseListScreenController(
                    context, CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
            // No logic is made for a lesson, so the factory answers null. With no default label, a
            // compiler that checks switches over enums can point out a Screen value added later.
            case Screen::Lesson:
                break;
            }
            return nullptr;
        });
        // Showing the shell comes last in the constructor: until then window is null, and find(),
        // focusName() and save() all go through it.
        window = showShell(shell, size, true);
    }

    // Items of the visual tree: screens are children of the stack by parent item only.
    QQuickItem *find(const char *objectName) const
    {
        // The result is null when no item has that name. Many callers use it without a check, so a
        // renamed QML item shows up as a crash in the test, not as a failed comparison.
        return findIn(window->contentItem(), QString::fromLatin1(objectName));
    }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        // The item itself is tried before its children, depth first. If two screens on the stack
        // hold items of the same name, the one met first in child order is returned.
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    LoginController *login() const
    {
        // The stack must not be empty, since the optional is dereferenced. The cast gives null
        // when another screen is on top, so QVERIFY(login()) also checks that the login screen is
        // the one shown.
        return qobject_cast<LoginController *>(navigator.controllerOf(*navigator.topScreen()));
    }
    QString focusName() const
    {
        // The item with the focus may be an unnamed part inside a named control, so the search
        // climbs to the nearest ancestor with a name. An empty string means that nothing has the
        // focus or that no ancestor is named.
        QQuickItem *item = window->activeFocusItem();
        while (item && item->objectName().isEmpty())
            item = item->parentItem();
        return item ? item->objectName() : QString();
    }
    // The stack has ended its transition: the screen shown is in place, with its focus.
    bool settled() const
    {
        // The property is read again on every poll. The result is false when the wait runs out, so
        // callers wrap it in QVERIFY.
        return waitUntil([this] { return !find("screenStack")->property("busy").toBool(); });
    }
    // The shell's dialog has ended its opening.
    bool dialogOpened() const
    {
        // A Qt Quick Controls popup is a QObject and not an item, so find(), which walks items,
        // cannot return it; findChild searches the object tree instead. If there is no such object
        // the answer is false at once, without waiting.
        QObject *dialog = window->findChild<QObject *>(QStringLiteral("appDialog"));
        return dialog && waitUntil([dialog] { return dialog->property("opened").toBool(); });
    }
    void save(const QString &name) const
    {
        // With the variable unset nothing is drawn or written. The directory has to exist already,
        // since saving an image does not create it, and a failed save does not fail the test.
        const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The order of these members matters. The notice and the navigator take the clock from f, and
    // the loader takes the navigator, so each must be built after what it refers to. Destruction
    // runs the other way round: the loader goes first and the fixture last.
    LoginFixture f;
    LogoutNotice notice{f.clock};
    QmlNavigator navigator{f.clock};
    ShellLoader shell{navigator};
    QQuickWindow *window = nullptr;
};

QList<QQuickItem *> findAll(QQuickItem *item, const QString &name)
{
    // Unlike findIn(), this goes on below and beside a match, because during a transition two
    // screens can each have an item of the same name.
    QList<QQuickItem *> found;
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *child : item->childItems())
        found << findAll(child, name);
    return found;
}

// The pictures the screens on the stack hold in the image cache for the screens after them.
QStringList heldPictures(const Shell &s)
{
    QStringList urls;
    // Holders come in tree order and pictures in the order of their children, and duplicates are
    // kept. Tests compare the whole list, so a picture loaded twice or in another order makes them
    // fail.
    for (QQuickItem *holder : findAll(s.window->contentItem(), QStringLiteral("precachedPictures")))
        for (QQuickItem *image : holder->childItems())
            urls << image->property("source").toUrl().toString();
    return urls;
}

QString accessibleName(QQuickItem *item)
{
    // An item without an accessible interface and one without a name both give an empty string, so
    // a single isEmpty() check covers the two faults.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QString();
}

// The texts of the visible labels under an item, in the order they are drawn.
QStringList shownLines(QQuickItem *item)
{
    QStringList lines;
    // A hidden item cuts off everything under it, even children with text of their own. A null
    // item gives an empty list, so a missing box ends in a failed comparison.
    if (!item || !item->isVisible())
        return lines;
    // The class behind the QML Text type has no public header, so it is recognised by its name;
    // inherits() also accepts types derived from it.
    if (item->inherits("QQuickText"))
        lines << item->property("text").toString();
    for (QQuickItem *child : item->childItems())
        lines << shownLines(child);
    return lines;
}

void typeText(QWindow *window, const QString &text)
{
    // Keys go to the window, and the item with the focus receives them, so the right field must be
    // focused first. The text has to stay within Latin-1, because toLatin1() turns any other
    // character into 0.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void press(QQuickItem *item)
{
    // The press takes the route of a screen reader and not of the mouse, so it also proves that
    // the control offers a press action.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    // A failure here marks the test as failed but returns from this helper only; the calling test
    // runs on.
    QVERIFY(a && a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class TestQmlShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The graphics API can be chosen only before the first Quick window sets up its scene
        // graph. The software renderer needs no graphics card, which suits drawing offscreen.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The style has to be set before any QML that imports Qt Quick Controls is loaded; after
        // that the call has no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installPasswordAccessibility();
        // No assistive client is connected during a test run, so accessibility is switched on by
        // hand; otherwise Qt Quick would leave out its accessibility updates.
        QAccessible::setActive(true);
    }

    void navigatorFollowsTheStack()
    {
        Shell s;
        const ScreenId welcome = s.navigator.push(Screen::Welcome);
        const ScreenId login = s.navigator.push(Screen::Login);
        const ScreenId terms = s.navigator.push(Screen::Terms);
        // A QPointer turns null when its object is deleted, so the test can watch the controller
        // go without holding a dangling pointer.
        QPointer<QObject> termsLogic = s.navigator.controllerOf(terms);
        QVERIFY(termsLogic);
        QCOMPARE(s.navigator.depth(), 3);

        // Replacing a covered screen takes what lies above it too.
        const ScreenId list = s.navigator.replace(login, Screen::CourseList);
        // Of welcome, login and terms, the last two are gone and the course list has come in: 3 -
        // 2 + 1 = 2.
        QCOMPARE(s.navigator.depth(), 2);
        QVERIFY(!s.navigator.isShown(login));
        QVERIFY(!s.navigator.isShown(terms));
        QVERIFY(s.navigator.isShown(welcome) && s.navigator.isShown(list));
        // The controller may outlive the call to replace(), so its end is waited for and not
        // checked at once.
        QVERIFY(waitUntil([&] { return termsLogic.isNull(); })); // logic goes with its screen

        // This takes the course list off and leaves the welcome screen alone on the stack.
        QVERIFY(s.navigator.back());
        QCOMPARE(s.navigator.topScreen(), std::optional<ScreenId>(welcome));
        QVERIFY(!s.navigator.back()); // never below the first screen
        // The course list left with back(), so its id is stale. Replacing a screen that is no
        // longer there throws and does not fall back to the top one.
        QVERIFY_THROWS_EXCEPTION(NavigationError, s.navigator.replace(list, Screen::Login));

        s.navigator.clearAndPush(Screen::Privacy);
        QCOMPARE(s.navigator.depth(), 1);
        QVERIFY(!s.navigator.isShown(welcome));
        // The navigator's own depth changes with the call, while the QML stack may still be in
        // transition. Once it has settled, both must agree on one screen.
        QVERIFY(s.settled());
        QCOMPARE(s.find("screenStack")->property("depth").toInt(), 1);
    }

    // Once a screen is drawn, the pictures of the screens after it go into the image cache,
    // each once. The screen that asked holds them, so they leave the cache with it.
    void precachedPicturesGoWithTheirScreen()
    {
        Shell s;
        const QString jpg = QStringLiteral("qrc:/assets/logo varnelo online.jpg");
        const QString cardLogo = QStringLiteral("qrc:/assets/logo varnelo online-01 (1).png");
        const QString frame = QStringLiteral("qrc:/assets/Frame 74.png");
        const ScreenId welcome = s.navigator.push(Screen::Welcome);
        QVERIFY(waitUntil([&] { return heldPictures(s) == QStringList{jpg, cardLogo, frame}; }));
        // As the welcome screen replaces itself with the login screen.
        s.navigator.replace(welcome, Screen::Login);
        // During the transition the holders of both screens may be in the tree, and the two
        // pictures they share would then be listed twice.
        QVERIFY(s.settled());
        // The welcome screen's jpg is gone, while the card logo and the frame are still listed
        // because the login screen asks for them itself.
        QVERIFY(waitUntil([&] {
            return heldPictures(s)
                   == QStringList{cardLogo, QStringLiteral("qrc:/assets/Group 3999.png"),
                                  QStringLiteral("qrc:/assets/Group 3996.png"),
                                  QStringLiteral("qrc:/assets/Group 3998.png"), frame};
        }));
        // The privacy screen holds no pictures for later screens, so the list ends up empty.
        s.navigator.clearAndPush(Screen::Privacy);
        QVERIFY(s.settled());
        QVERIFY(waitUntil([&] { return heldPictures(s).isEmpty(); }));
    }

    // A picture that covers the window is decoded at the window's size, not at the size of
    // its file (up to 1920 x 1200); the copy loaded ahead is decoded the same way, so both are
    // one entry of the image cache.
    void coveringPicturesAreDecodedAtTheWindowSize_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("window");
        // The two sizes differ in shape: 1280 x 800 has the ratio 1.6, as 1920 x 1200 has, while
        // 600 x 600 is square, so a wide picture that covers it must overshoot at the sides.
        QTest::newRow("welcome, 1280 x 800") << int(Screen::Welcome) << "welcomeLogo" << QSize(1280, 800);
        QTest::newRow("welcome, 600 x 600") << int(Screen::Welcome) << "welcomeLogo" << QSize(600, 600);
        QTest::newRow("login, 1280 x 800") << int(Screen::Login) << "loginBackground" << QSize(1280, 800);
        QTest::newRow("login, 600 x 600") << int(Screen::Login) << "loginBackground" << QSize(600, 600);
    }
    void coveringPicturesAreDecodedAtTheWindowSize()
    {
        QFETCH(int, screen);
        QFETCH(QString, picture);
        QFETCH(QSize, window);
        Shell s(window);
        s.navigator.push(Screen(screen));
        QVERIFY(s.settled());
        QQuickItem *shown = Shell::findIn(s.window->contentItem(), picture);
        QVERIFY(shown);
        // The welcome picture is decoded once its fade starts, not before the first frame.
        if (Screen(screen) == Screen::Welcome) {
            // The clock has not moved yet, so the fade has not started and the picture must still
            // be unloaded.
            QCOMPARE(shown->property("status").toInt(), 0); // Image.Null
            s.f.clock.advance(WelcomeController::kFadeDelayMs);
        }
        QVERIFY(waitUntil([&] { return shown->property("status").toInt() == 1; })); // Image.Ready
        // Once an Image is loaded, its implicit size is that of the decoded picture, whatever size
        // the item is drawn at.
        const QSize decoded(qRound(shown->implicitWidth()), qRound(shown->implicitHeight()));
        const QSize area = shown->size().toSize();
        QCOMPARE(area, window);
        // The decoded picture must cover the area both ways, yet be less than 64 larger in at
        // least one direction. For a 600 x 600 window, 960 x 600 passes because its height fits;
        // 1920 x 1200 fails because both sides are far too large.
        QVERIFY2(decoded.width() >= area.width() && decoded.height() >= area.height()
                     && (decoded.width() < area.width() + 64 || decoded.height() < area.height() + 64),
                 qPrintable(QStringLiteral("%1 x %2").arg(decoded.width()).arg(decoded.height())));

        const QString source = shown->property("source").toUrl().toString();
        // The copy loaded ahead is looked up by its source, so the test first waits until a holder
        // lists it; the search below runs only once.
        QVERIFY(waitUntil([&] { return heldPictures(s).contains(source); }));
        QQuickItem *ahead = nullptr;
        for (QQuickItem *holder : findAll(s.window->contentItem(), QStringLiteral("precachedPictures")))
            for (QQuickItem *image : holder->childItems())
                if (image->property("source").toUrl().toString() == source)
                    ahead = image;
        QVERIFY(ahead);
        // Both properties affect how a picture is decoded, so a difference in either would give
        // the copy an entry of its own and the picture would be decoded twice.
        QCOMPARE(ahead->property("fillMode"), shown->property("fillMode"));
        QCOMPARE(ahead->property("sourceSize"), shown->property("sourceSize"));
    }

    void snackBarsTakeTurnsOnTheClock()
    {
        Shell s;
        s.navigator.push(Screen::Welcome);
        int actions = 0;
        // The first bar lasts 4000 ms and carries an action that counts its calls; the second
        // lasts 2000 ms and has none.
        s.navigator.showSnackBar(SnackBar{
            QStringLiteral("first"), {}, QColor(0xFFFF9800), 4000, QStringLiteral("คัดลอก"), [&] { ++actions; }});
        s.navigator.showSnackBar(SnackBar{QStringLiteral("second"), {}, QColor(Qt::red), 2000, {}, {}});
        // Both have been asked for, but the second must wait its turn and not replace the first.
        QCOMPARE(s.navigator.snackBarText(), QStringLiteral("first"));
        // One millisecond short of the first bar's 4000, so only the press below can be what ends
        // it.
        s.f.clock.advance(3999);
        QCOMPARE(s.navigator.snackBarText(), QStringLiteral("first"));
        s.navigator.snackBarActionPressed(); // the action closes it
        QCOMPARE(actions, 1);
        QCOMPARE(s.navigator.snackBarText(), QStringLiteral("second"));
        // The second bar's time counts from the moment it appears: it was asked for at 0, shown at
        // 3999 and is gone at 5999.
        s.f.clock.advance(2000);
        QVERIFY(!s.navigator.snackBarVisible());
        // With no bar on show, a press must not run the earlier action again, so the count stays
        // at 1.
        s.navigator.snackBarActionPressed();
        QCOMPARE(actions, 1);
    }

    void dialogAnswersWithTheButtonPressed()
    {
        Shell s;
        s.navigator.push(Screen::Welcome);
        // The dialog's answer is still pending after start() returns, so the test can go on and
        // play the user's part.
        auto answer = start(s.navigator.showDialog(DialogRequest{
            QStringLiteral("⏰"), QStringLiteral("msg"), {QStringLiteral("ตกลง"), QStringLiteral("ยกเลิก")}, true}));
        QVERIFY(s.dialogOpened());
        QVERIFY(s.navigator.dialogVisible());
        QVERIFY(!answer.done());
        // This stands for the user's press. Buttons count from 0, so 1 is the second of the two,
        // and the same number comes back as the answer.
        s.navigator.dialogClosed(1);
        QVERIFY(waitUntil([&] { return answer.done(); }));
        QCOMPARE(answer.value(), 1);
        QVERIFY(!s.navigator.dialogVisible());
    }

    void closeDialogsDismissesEveryDialogAndScreenPopup()
    {
        Shell s;
        s.navigator.push(Screen::Welcome);
        s.navigator.push(Screen::CourseList);
        QVERIFY(s.settled());
        // The course list's own logout confirmation, opened by the screen itself (which makes
        // it when it is first asked for).
        QVERIFY(QMetaObject::invokeMethod(s.find("courseListScreen"), "confirmLogout"));
        // The lookup comes after confirmLogout because the dialog does not exist before that call.
        QObject *confirmation = s.window->findChild<QObject *>(QStringLiteral("logoutDialog"));
        QVERIFY(confirmation);
        // Two requests are left unanswered at the same time, so that closing has to deal with both
        // and not only with the one on show.
        auto first = start(s.navigator.showDialog(
            DialogRequest{QStringLiteral("⏰"), QStringLiteral("one"), {QStringLiteral("ตกลง")}, false}));
        auto second = start(s.navigator.showDialog(
            DialogRequest{QStringLiteral("📅"), QStringLiteral("two"), {QStringLiteral("ตกลง")}, false}));
        QVERIFY(s.dialogOpened());
        QVERIFY(s.navigator.dialogVisible());
        QVERIFY(confirmation->property("visible").toBool());

        s.navigator.closeDialogs();
        QVERIFY(waitUntil([&] { return first.done() && second.done(); }));
        // -1 tells the caller that the dialog was dismissed without a button; 0 would mean the
        // first button.
        QCOMPARE(first.value(), -1);
        QCOMPARE(second.value(), -1);
        QVERIFY(!s.navigator.dialogVisible());
        // The popup may still be closing when closeDialogs() returns, so its visibility is polled.
        QVERIFY(waitUntil([&] { return !confirmation->property("visible").toBool(); }));
        s.navigator.dialogClosed(0); // nothing left to answer
    }

    void welcomeGivesWayToLoginWithTheUserNameFocused()
    {
        Shell s;
        ToastService toasts;
        AppShell app(s.f.holder, toasts);
        s.navigator.push(Screen::Welcome);
        // The hand-over is only scheduled here; the holder gets its navigator later, which is why
        // the next check waits.
        app.scheduleHandOver(s.window, &s.navigator);
        // After the first frame the services that navigate from outside get the navigator.
        QVERIFY(waitUntil([&] { return s.f.holder.navigator() == &s.navigator; }));
        // The same hand-over also makes the navigator the one that shows toasts.
        QCOMPARE(toasts.presenter(), &s.navigator);
        QVERIFY(s.settled());
        // The test's clock has not moved, so however long the frames took, the logo's fade has not
        // begun.
        QCOMPARE(s.find("welcomeLogo")->opacity(), 0.0);
        // Moving the clock by the full stay makes the welcome screen replace itself at once, with
        // no real waiting.
        s.f.clock.advance(WelcomeController::kStayMs);
        QVERIFY(s.settled());
        QVERIFY(s.login());
        // A depth of 1 shows that login took the place of the welcome screen and was not pushed on
        // top of it, so going back cannot return there.
        QCOMPARE(s.navigator.depth(), 1);
        QVERIFY(waitUntil([&] { return s.focusName() == QStringLiteral("usernameField"); }));
        QVERIFY(!s.navigator.back());
    }

    void keyboardWalksTheFormAndOnlyTheButtonLogsIn()
    {
        Shell s;
        s.navigator.push(Screen::Login);
        QVERIFY(s.settled());
        QVERIFY(waitUntil([&] { return s.focusName() == QStringLiteral("usernameField"); }));
        typeText(s.window, QStringLiteral("alice"));
        // Return in the user name field, and Enter in the password field below, must not submit
        // the form.
        QTest::keyClick(s.window, Qt::Key_Return);
        QTest::keyClick(s.window, Qt::Key_Tab);
        typeText(s.window, kPassword);
        QTest::keyClick(s.window, Qt::Key_Enter);
        QCoreApplication::processEvents(); // whatever the keys set going has run
        QVERIFY(!s.login()->isLoading());
        // The server's count is checked as well as the loading flag, since a login that had
        // already failed would no longer be loading.
        QCOMPARE(s.f.server.requestCount(), 0);
        QCOMPARE(s.login()->username(), QStringLiteral("alice"));
        QCOMPARE(s.login()->password(), kPassword);

        // The walk starts at the password field, and six Tabs add six names. The seventh name is
        // the user name field, which shows that the order wraps round.
        QStringList order{s.focusName()};
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(s.window, Qt::Key_Tab);
            order << s.focusName();
        }
        QCOMPARE(order, QStringList({"passwordField", "eyeButton", "loginButton", "forgotPasswordLink", "termsLink",
                                     "privacyLink", "usernameField"}));

        // Space on the eye flips the masking and leaves the password alone.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(s.window, Qt::Key_Backtab);
        // Five steps back from the user name field pass the privacy link, the terms link, the
        // forgotten password link and the login button, and end on the eye.
        QCOMPARE(s.focusName(), QStringLiteral("eyeButton"));
        auto *password = s.find("passwordField");
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
        QTest::keyClick(s.window, Qt::Key_Space);
        QCOMPARE(password->property("echoMode").toInt(), 0); // TextInput.Normal
        QCOMPARE(password->property("text").toString(), kPassword);

        // Enter on the focused button logs in.
        s.f.loginReply = TestReply::hold();
        // The server now holds its reply, so the loading state lasts long enough to be examined.
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("loginButton"));
        QTest::keyClick(s.window, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return s.f.server.heldCount() == 1; }));
        QVERIFY(s.login()->isLoading());
        // The button is disabled while a login runs, so a second press cannot start another.
        QVERIFY(!s.find("loginButton")->isEnabled());
        // The reply is never sent; reaching the time limit is what ends the attempt, so no login
        // is still running when the Shell is destroyed.
        s.f.clock.advance(LoginController::kLoginLimitMs);
        QVERIFY(waitUntil([&] { return !s.login()->isLoading(); }));
    }

    void everyControlIsNamedAndPressable()
    {
        Shell s;
        s.navigator.push(Screen::Login);
        // The opener is given one prepared answer, for the forgotten password link, which is the
        // only link here that leaves the program.
        s.f.opener.answers = {true};
        QVERIFY(s.settled());
        for (const char *name : {"usernameField", "passwordField", "eyeButton", "loginButton", "forgotPasswordLink",
                                 "termsLink", "privacyLink"})
            QVERIFY2(!accessibleName(s.find(name)).isEmpty(), name);
        QCOMPARE(accessibleName(s.find("eyeButton")), QStringLiteral("แสดงรหัสผ่าน"));

        press(s.find("eyeButton"));
        QVERIFY(!s.login()->obscurePassword());
        // The name says what the next press will do, so it changes from "show" to "hide" as soon
        // as the password can be read.
        QCOMPARE(accessibleName(s.find("eyeButton")), QStringLiteral("ซ่อนรหัสผ่าน"));
        press(s.find("forgotPasswordLink"));
        // The link may be opened after the press has returned, so the test waits for the opener's
        // record.
        QVERIFY(waitUntil([&] { return s.f.opener.opened.size() == 1; }));
        press(s.find("loginButton"));
        // With both fields empty the message is there as soon as the press returns; no request has
        // to be waited for.
        QCOMPARE(s.login()->errorMessage(), QStringLiteral("กรุณากรอกชื่อผู้ใช้และรหัสผ่าน"));
        press(s.find("termsLink"));
        QVERIFY(s.settled());
        QCOMPARE(s.navigator.screenOf(*s.navigator.topScreen()), std::optional<Screen>(Screen::Terms));
        QCOMPARE(accessibleName(s.find("backButton")), QStringLiteral("Back"));
        press(s.find("backButton"));
        QVERIFY(s.settled());
        QVERIFY(s.login());
    }

    // Assistive clients get a password field whose text is what the field shows: dots while
    // the password is hidden, the password only while the eye button shows it.
    void passwordFieldGivesAssistiveClientsOnlyWhatItShows_data()
    {
        // The number of presses decides the state: an even number leaves the password hidden, an
        // odd one shows it.
        QTest::addColumn<int>("eyePresses");
        QTest::newRow("hidden") << 0;
        QTest::newRow("shown") << 1;
        QTest::newRow("hidden again") << 2;
    }
    void passwordFieldGivesAssistiveClientsOnlyWhatItShows()
    {
        QFETCH(int, eyePresses);
        Shell s;
        s.navigator.push(Screen::Login);
        QVERIFY(s.settled());
        auto *field = s.find("passwordField");
        // The typed keys go to whichever item has the focus, and on a fresh login screen that is
        // the user name field.
        field->forceActiveFocus();
        typeText(s.window, kPassword);
        QCOMPARE(s.login()->password(), kPassword);
        for (int i = 0; i < eyePresses; ++i)
            press(s.find("eyeButton"));
        const bool shown = eyePresses % 2 == 1;
        QCOMPARE(field->property("echoMode").toInt(), shown ? 0 : 2);
        // While hidden, each character is replaced by one bullet (U+2022), so the length stays
        // right and the cursor and offset checks below hold in both states.
        const QString expected = shown ? kPassword : QString(kPassword.size(), QChar(0x2022));

        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::EditableText);
        // The password state must follow the masking: once the text can be read, the field counts
        // as an ordinary edit field.
        QCOMPARE(bool(a->state().passwordEdit), !shown);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("รหัสผ่าน"));
        QCOMPARE(a->text(QAccessible::Value), expected);
        // A value interface would be a second way to read the content, beside the text checked
        // here.
        QVERIFY(!a->valueInterface());
        QAccessibleTextInterface *text = a->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), kPassword.size());
        QCOMPARE(text->cursorPosition(), kPassword.size());
        QCOMPARE(text->text(0, text->characterCount()), expected);
        // The two offsets are filled in by the calls below and are not checked; only the returned
        // text matters.
        int start = -1;
        int end = -1;
        // The field has one line, so the line at offset 0 is the whole text.
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), expected);
        // The character before offset 3 is the one at index 2, hence mid(2, 1); while the password
        // is hidden this is a single bullet.
        QCOMPARE(text->textBeforeOffset(3, QAccessible::CharBoundary, &start, &end), expected.mid(2, 1));
        // The eye button stays reachable under the field, and the field under its window.
        QCOMPARE(a->childCount(), 1);
        QCOMPARE(a->child(0)->object(), s.find("eyeButton"));
        QCOMPARE(a->child(0)->parent(), a);
        // The link is checked from both ends: the field names its parent, and that parent lists
        // the field among its children.
        QVERIFY(a->parent() && a->parent()->indexOfChild(a) >= 0);
    }

    void errorBoxShowsTheRightIconAndHint_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("network");
        // Two widths times five kinds give ten rows. The width leads the tag, as in "400 no
        // connection", because tags must differ to tell the rows apart.
        for (const QSize &size : {QSize(1280, 800), QSize(400, 800)}) {
            const QByteArray tag = QByteArray::number(size.width());
            QTest::newRow(tag + " wrong password") << size << "wrong" << false;
            QTest::newRow(tag + " no connection") << size << "refused" << true;
            QTest::newRow(tag + " status 500") << size << "500" << false;
            QTest::newRow(tag + " 60 s limit") << size << "limit" << false;
            QTest::newRow(tag + " empty fields") << size << "empty" << false;
        }
    }
    void errorBoxShowsTheRightIconAndHint()
    {
        QFETCH(QSize, size);
        QFETCH(QString, kind);
        QFETCH(bool, network);
        Shell s(size);
        s.navigator.push(Screen::Login);
        s.f.clock.advance(LoginController::kCardDelayMs);
        // The pictures have slid into place and the card has grown in.
        QVERIFY(waitUntil([&] {
            // An exact comparison is sound here because each animation ends on its target value;
            // any other value means it is still running.
            return s.find("loginCard")->property("appear").toDouble() == 1.0
                   && s.find("topLeftPicture")->property("slide").toDouble() == 0.0
                   && s.find("bottomRightPicture")->property("slide").toDouble() == 0.0;
        }));
        s.save(QStringLiteral("login_idle_%1").arg(size.width()));
        // The "empty" rows leave the fields blank, so the login is refused before a reply from the
        // server matters.
        if (kind != QLatin1String("empty")) {
            s.login()->setUsername(QStringLiteral("alice"));
            s.login()->setPassword(kPassword);
        }
        if (kind == QLatin1String("wrong"))
            s.f.loginReply = TestReply::json({{"AppMessage", "Login failed"}});
        else if (kind == QLatin1String("500"))
            s.f.loginReply = TestReply::text("busy", 500);
        else if (kind == QLatin1String("refused"))
            s.f.loginReply = TestReply::reset(); // the connection breaks, on every attempt
        else
            s.f.loginReply = TestReply::hold();

        // The reply had to be chosen first, because the request may reach the server as soon as
        // this call starts it.
        s.login()->login();
        if (kind == QLatin1String("limit")) {
            // The held request proves that the login is under way before the clock jumps to the
            // limit.
            QVERIFY(waitUntil([&] { return s.f.server.heldCount() == 1; }));
            QVERIFY(waitUntil([&] { return s.find("loginSpinner")->isVisible(); }));
            s.save(QStringLiteral("login_loading_%1").arg(size.width()));
            s.f.clock.advance(LoginController::kLoginLimitMs);
        }
        // Each failed attempt except the last is followed by a retry delay, so the loop runs one
        // time fewer than there are attempts; with three attempts it would move the clock twice.
        for (int attempt = 1; kind == QLatin1String("refused") && attempt < AuthService::kLoginAttempts; ++attempt) {
            // The failure has to be in the log before the clock moves; time that passes earlier
            // would not count towards the retry delay, and the login would hang.
            QVERIFY(waitUntil(
                [&] { return s.f.log.hasPrefix(QStringLiteral("[DEBUG] Login attempt %1 failed").arg(attempt)); }));
            s.f.clock.advance(AuthService::kRetryDelayMs);
        }
        // Both conditions are needed: a login that has not started is not loading either, and only
        // the message shows that it has ended.
        QVERIFY(waitUntil([&] { return !s.login()->isLoading() && !s.login()->errorMessage().isEmpty(); }));
        QVERIFY(waitUntil([&] { return s.find("errorBox")->isVisible(); }));
        s.save(QStringLiteral("login_error_%1_%2").arg(kind).arg(size.width()));

        QVERIFY(s.find("errorBox")->isVisible());
        QCOMPARE(s.find("errorIcon")->property("name").toString(),
                 network ? QStringLiteral("wifiOff") : QStringLiteral("error"));
        // The hint about the connection belongs to the broken connection alone; a server that
        // answers with status 500 was reached.
        QCOMPARE(s.find("networkHint")->isVisible(), network);
        QCOMPARE(s.find("errorText")->property("text").toString(), s.login()->errorMessage());
        // The card stays inside the window's width at every size.
        auto *card = s.find("loginCard");
        // Both edges are mapped to the window, so a card that is too wide or off centre is caught;
        // the 400 wide rows are the tight case.
        QVERIFY(card->mapToScene(QPointF(0, 0)).x() >= 0);
        QVERIFY(card->mapToScene(QPointF(card->width(), 0)).x() <= size.width());
    }

    // After a forced logout the login screen says why and when, to the eye and to a screen
    // reader, as plain text, until the next attempt to log in.
    void logoutReasonShowsUntilTheNextAttempt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1280 own text") << QSize(1280, 800)
                                       << QStringLiteral("มีการเข้าสู่ระบบจากอุปกรณ์อื่น กำลังออกจากระบบ...");
        QTest::newRow("400 server message")
            << QSize(400, 800)
            << QStringLiteral(
                   "There have been other authentications\nwhich have done after the authentication\nof this device.");
        QTest::newRow("1280 markup stays text")
            << QSize(1280, 800) << QStringLiteral("<b>ออก</b> <img src=\"https://127.0.0.1:1/x.png\">");
    }
    void logoutReasonShowsUntilTheNextAttempt()
    {
        QFETCH(QSize, size);
        QFETCH(QString, reason);
        Shell s(size);
        // Five minutes are 300000 ms. They move the clock on to the 10:05 expected below, so the
        // time shown must come from the record and not from a fixed start.
        s.f.clock.advance(5 * 60 * 1000);
        // The reason is recorded before the login screen exists, as a logout would do it; the
        // controller gets the notice when the factory makes it.
        s.notice.record(reason);
        s.navigator.push(Screen::Login);
        s.f.clock.advance(LoginController::kCardDelayMs);
        QVERIFY(waitUntil([&] { return s.find("loginCard")->property("appear").toDouble() == 1.0; }));
        QVERIFY(s.settled());

        QQuickItem *box = s.find("logoutNoticeBox");
        QVERIFY(box && box->isVisible());
        const QString time = QStringLiteral("ออกจากระบบเมื่อ 15/01/2026 10:05");
        // A reason with line breaks still counts as one entry, because each label gives one text
        // however many lines it fills.
        QCOMPARE(shownLines(box), (QStringList{reason, time}));
        // By default a Text item guesses the format, and the markup row would then appear as bold
        // text with an image to load; plain text shows it character for character.
        QCOMPARE(s.find("logoutReasonText")->property("textFormat").toInt(), int(Qt::PlainText));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::AlertMessage);
        QCOMPARE(accessibleName(box), reason + QLatin1Char('\n') + time);
        // Inside the card, above the fields.
        QQuickItem *card = s.find("loginCard");
        // The box may be nested several items deep, so its rectangle is mapped into the card's
        // coordinates before the edges are compared.
        const QRectF inCard = box->mapRectToItem(card, QRectF(0, 0, box->width(), box->height()));
        QVERIFY(inCard.left() >= 0 && inCard.right() <= card->width());
        QVERIFY(inCard.bottom() <= s.find("usernameField")->mapToItem(card, QPointF(0, 0)).y());
        // The row's tag becomes part of the file name with its spaces replaced: "400 server
        // message" gives login_logout_reason_400_server_message.
        s.save(QStringLiteral("login_logout_reason_%1")
                   .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));

        s.login()->setUsername(QStringLiteral("alice"));
        s.login()->setPassword(kPassword);
        // The login is made to fail so that the login screen stays, and the box pointer with it; a
        // successful login could take both away.
        s.f.loginReply = TestReply::json({{"AppMessage", "Login failed"}});
        s.login()->login();
        QVERIFY(waitUntil([&] { return !box->isVisible(); }));
        // The attempt is allowed to finish, so that no reply arrives while the Shell is being
        // destroyed.
        QVERIFY(waitUntil([&] { return !s.login()->isLoading(); }));
    }

    void legalScreensOpenOnlineOrSaySoAndReturnToTheLogin_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("failure");
        QTest::newRow("terms") << "termsLink"
                               << "Terms & Conditions"
                               << "ไม่สามารถเปิดลิงก์ข้อกำหนดได้";
        QTest::newRow("privacy") << "privacyLink"
                                 << "Privacy Policy"
                                 << "ไม่สามารถเปิดลิงก์นโยบายออนไลน์ได้";
    }
    void legalScreensOpenOnlineOrSaySoAndReturnToTheLogin()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, failure);
        Shell s;
        s.navigator.push(Screen::Login);
        QVERIFY(s.settled());
        // The name is typed only so that the end of the test can tell whether the login screen
        // came back with its state.
        typeText(s.window, QStringLiteral("bob"));
        // The temporary byte array lives until the whole statement has ended, so the pointer
        // passed to find() stays valid during the search.
        press(s.find(link.toLatin1().constData()));
        QVERIFY(s.settled());
        auto *legal = qobject_cast<LegalPageController *>(s.navigator.controllerOf(*s.navigator.topScreen()));
        QVERIFY(legal);
        // The contact box names the owner and the developer, with telephone, e-mail and web site.
        QCOMPARE(shownLines(s.find("contactBox")),
                 QStringList({"Owner: Test Owner", "Developer: Test Developer", "Telephone: 02-123-4567",
                              "E-mail: help@example.test", "Web site: https://learn.example.test"}));
        // The End key works without a click, which shows that the legal screen takes the keyboard
        // focus when it opens.
        QTest::keyClick(s.window, Qt::Key_End);
        QVERIFY(waitUntil([&] { return s.find("legalScroller")->property("atYEnd").toBool(); }));
        s.save(QStringLiteral("legal_%1_end").arg(link));

        // The opener will report a failure, which has to lead to a message and not to silence.
        s.f.opener.answers = {false}; // no browser
        press(s.find("openOnlineButton"));
        QVERIFY(waitUntil([&] { return s.navigator.snackBarVisible(); }));
        QCOMPARE(s.navigator.snackBarText(), failure);
        QCOMPARE(s.navigator.snackBarColor(), QColor(0xFFFF9800));
        // Even a failed attempt is recorded, so the test can check that the page was meant for the
        // external browser.
        QCOMPARE(s.f.opener.opened.last().second, UrlOpener::Mode::ExternalApplication);
        // The failure leaves the user on the legal screen, with the login screen still beneath it.
        QCOMPARE(s.navigator.depth(), 2);
        // 3999 ms and then 1 more pin the bar's life to exactly 4000 ms.
        s.f.clock.advance(3999);
        QVERIFY(s.navigator.snackBarVisible());
        s.f.clock.advance(1);
        QVERIFY(!s.navigator.snackBarVisible());

        // Escape does the same as the back button here.
        QTest::keyClick(s.window, Qt::Key_Escape);
        QVERIFY(s.settled());
        QVERIFY(s.login());
        // The login screen was covered and not rebuilt, so the name must have survived both in the
        // controller and in the field.
        QCOMPARE(s.login()->username(), QStringLiteral("bob"));
        QCOMPARE(s.find("usernameField")->property("text").toString(), QStringLiteral("bob"));
        Q_UNUSED(title);
    }
};

// The macro supplies main() with the application object that windows and key events need. As the
// test class is declared in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestQmlShell)
#include "tst_qml_shell.moc"
