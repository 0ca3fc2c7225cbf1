// The course list screen drawn offscreen with its logic object: the layout per window size,
// the filter chips and search, the course cards and their tap guards, the keyboard, and the
// logout through the user menu and its dialog. Set VARNELO_SCREENSHOT_DIR to keep a picture
// of each case.

#include "app/ShellLoader.h"
#include "catalogue/CourseListScreenController.h"
#include "models/UserData.h"
#include "shell/QmlNavigator.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"
#include "support/LoginFixture.h"
#include "support/ModelRows.h"
#include "support/ShownShell.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>

using namespace varnelo;
using namespace varnelo::test;

namespace {

Json course(const std::string &name, Json extra = Json::object())
{
    Json c = {{"course_name", name},       {"course_play_length", 36000},
              {"course_play_left", 3725},  {"course_vdo_length", 5400},
              {"expiration_day_left", 30}, {"expiration_datetime", "2026-12-31 23:59:59"}};
    for (const auto &[key, value] : extra.items())
        c[key] = value;
    return c;
}

// Five kinds of active course, a spent one and an expired one; extraBasics more basic
// physics courses make their row wider than the window.
Json studentReply(bool withCourses = true, int extraBasics = 0)
{
    Json courses = Json::object();
    for (int i = 1; i <= extraBasics; ++i)
        courses["B" + std::to_string(i)] = course("ฟิสิกส์ ปูพื้นฐาน บทที่ " + std::to_string(i));
    if (withCourses) {
        courses["C1"] = course("ฟิสิกส์ ปูพื้นฐาน");
        courses["C2"] = course("เคมี สรุปเข้ม");
        courses["C3"] = course("คณิต ตะลุยโจทย์");
        courses["C4"] = course("Mock Test ชีวะ");
        courses["C5"] = course("ภาษาไทย บุฟเฟ่ต์");
        courses["C6"] = course("ฟิสิกส์ ไฟฟ้า", {{"course_play_left", 0}});
        courses["C7"] = course("เคมี อินทรีย์", {{"expiration_already", 1}, {"expiration_day_left", 0}});
    }
    Json relation = Json::array();
    for (const auto &[id, c] : courses.items())
        relation.push_back(id);
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", "std-7001"},
              {"login_token", json::str(kToken)},
              {"student_firstname", "Somchai"},
              {"student_lastname", "Jaidee"},
              {"student_first_email_address", "somchai@example.test"},
              {"relation_to_course", relation},
              {"list_course_lesson_chapter", courses}}}};
}

struct Screen_
{
    explicit Screen_(QSize size = {1280, 800}, bool withCourses = true, int extraBasics = 0)
    {
        navigator.setControllerFactory([this](Screen screen, const QVariantMap &, ScreenContext context) -> QObject * {
            if (screen == Screen::Welcome)
                return new WelcomeController(context, f.clock);
            if (screen == Screen::CourseList)
                return new CourseListScreenController(
                    context, CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
            return nullptr;
        });
        window = showShell(shell, size, true);

        CourseListLogic::resetProcessFlags();
        f.appManager.setUserData(UserData::fromApiResponse(studentReply(withCourses, extraBasics)));
        list = navigator.push(Screen::CourseList);
        if (!waitUntil([this] { return !find("screenStack")->property("busy").toBool(); }))
            qFatal("the stack did not end its transition");
    }

    CourseListScreenController *controller() const
    {
        return qobject_cast<CourseListScreenController *>(navigator.controllerOf(list));
    }
    // Lets the start-up run in virtual time: the course load, the session hand-over and the
    // background steps; then the window draws what they changed.
    void startUp()
    {
        for (int i = 0; i < 30; ++i) {
            f.clock.advance(100);
            QCoreApplication::processEvents(); // what the step resumed
        }
        QVERIFY(drawn());
        QVERIFY(rowsStill()); // the rows in view have made their cards
    }
    // The window has drawn a frame since now: its views have laid out what changed.
    bool drawn() const
    {
        bool swapped = false;
        const QMetaObject::Connection connection =
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
        window->update();
        const bool done = waitUntil([&swapped] { return swapped; });
        QObject::disconnect(connection);
        return done;
    }
    // No course row is making its cards, fades in or scrolls any more.
    bool rowsStill() const
    {
        return waitUntil([this] {
            const QList<QQuickItem *> loaders = visible("courseRowCards");
            const QList<QQuickItem *> rows = visible("courseRow");
            return std::none_of(loaders.begin(), loaders.end(),
                                [](QQuickItem *cards) { return cards->property("status").toInt() == 2; })
                   && std::none_of(rows.begin(), rows.end(),
                                   [](QQuickItem *row) { return row->property("moving").toBool(); });
        });
    }
    // A pop-up of the screen has ended its opening, or its closing.
    bool opened(const char *popup) const
    {
        QObject *p = window->findChild<QObject *>(QString::fromLatin1(popup));
        return p && waitUntil([p] { return p->property("opened").toBool(); });
    }
    bool closed(const char *popup) const
    {
        QObject *p = window->findChild<QObject *>(QString::fromLatin1(popup));
        return p && waitUntil([p] { return !p->property("visible").toBool(); });
    }
    // The student watched the course a moment ago: the last-play cache holds its record.
    void played(const std::string &courseId)
    {
        f.lastPlayCache.saveToCache(QString::fromStdString(courseId),
                                    {{"course_id", courseId},
                                     {"lesson_id", "L1"},
                                     {"chapter_id", "CH1"},
                                     {"start_datetime", json::str(f.clock.now().toString("yyyy-MM-dd HH:mm:ss"))}});
    }
    // The sections model "recent", "active" (one section per kind) or "expired".
    CourseSectionModel *sections(const QString &which) const
    {
        if (which == QLatin1String("recent"))
            return controller()->recentSection();
        return which == QLatin1String("expired") ? controller()->expiredSection() : controller()->activeSections();
    }
    // The recent or the expired section, empty when it is not shown.
    QVariantMap section(const QString &which) const { return modelRow(*sections(which), 0); }
    // The card of a course in the "recent" or "expired" section, or in any "active" kind.
    QVariantMap card(const QString &id, const QString &section = QStringLiteral("active")) const
    {
        for (const QVariantMap &row : modelRows(*sections(section)))
            for (const QVariantMap &c : modelRows(*row.value(QStringLiteral("cards")).value<CourseCardModel *>()))
                if (c.value(QStringLiteral("id")) == id)
                    return c;
        return {};
    }
    void tap(const QVariantMap &card, bool fromButton = true) const
    {
        controller()->tapCard(card.value(QStringLiteral("key")).toString(), fromButton);
    }
    QQuickItem *find(const QString &name) const { return findIn(window->contentItem(), name); }
    QQuickItem *find(const char *name) const { return find(QString::fromUtf8(name)); }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    static void findAll(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name && item->isVisible())
            out.append(item);
        for (QQuickItem *child : item->childItems())
            findAll(child, name, out);
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> out;
        findAll(window->contentItem(), QString::fromUtf8(name), out);
        return out;
    }
    // The drawn name of a course's card: it lives and dies with the card's delegate.
    QQuickItem *cardName(const QString &name) const
    {
        for (QQuickItem *label : visible("cardName"))
            if (label->property("text").toString() == name)
                return label;
        return nullptr;
    }
    bool shows(const char *name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString focusName() const
    {
        QQuickItem *item = window->activeFocusItem();
        while (item && item->objectName().isEmpty())
            item = item->parentItem();
        return item ? item->objectName() : QString();
    }
    QString activeHeader() const { return controller()->activeHeader(); }
    QStringList kindTitles() const
    {
        QStringList out;
        for (const QVariantMap &kind : modelRows(*controller()->activeSections()))
            out << kind.value(QStringLiteral("title")).toString();
        return out;
    }
    void save(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    LoginFixture f;
    QmlNavigator navigator{f.clock};
    ShellLoader shell{navigator};
    QQuickWindow *window = nullptr;
    ScreenId list = 0;
};

void press(QQuickItem *item)
{
    QVERIFY(item);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    QVERIFY(a && a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

class TestCourseListScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QAccessible::setActive(true);
    }

    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("space"); // before the search box; 0 without the desktop bar
        QTest::addColumn<double>("cardWidth");
        QTest::newRow("desktop 1280x800") << QSize(1280, 800) << QStringLiteral("desktopBar") << 220 << 300.0;
        QTest::newRow("tablet portrait 700x900") << QSize(700, 900) << QStringLiteral("desktopBar") << 180 << 300.0;
        QTest::newRow("mobile 500x800") << QSize(500, 800) << QStringLiteral("mobileBar") << 0 << 260.0;
        QTest::newRow("short landscape 1000x550") << QSize(1000, 550) << QStringLiteral("sidebar") << 0 << 300.0;
        QTest::newRow("narrow landscape 850x700") << QSize(850, 700) << QStringLiteral("sidebar") << 0 << 300.0;
    }
    void layoutFollowsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, bar);
        QFETCH(int, space);
        QFETCH(double, cardWidth);
        Screen_ s(size);
        s.startUp();
        QVERIFY(s.shows("sectionsView"));
        for (const char *name : {"desktopBar", "mobileBar", "sidebar"})
            QCOMPARE(s.shows(name), bar == QLatin1String(name));
        if (space)
            QCOMPARE(int(s.find("barSpace")->width()), space);
        QCOMPARE(s.shows("profileButton"), true);

        const QList<QQuickItem *> rows = s.visible("courseRow");
        QVERIFY(!rows.isEmpty());
        QQuickItem *firstCard = rows.first()->property("contentItem").value<QQuickItem *>()->childItems().value(0);
        QVERIFY(firstCard);
        QCOMPARE(firstCard->width(), cardWidth);
        s.save(QStringLiteral("layout-%1x%2").arg(size.width()).arg(size.height()));
    }

    // The faint picture behind the sections is decoded at the window's size, as the login
    // screen loads it ahead, not at its file's 1920 x 1200.
    void backgroundIsDecodedAtTheWindowSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop 1280x800") << QSize(1280, 800);
        QTest::newRow("sidebar 1000x550") << QSize(1000, 550);
        QTest::newRow("square 600x600") << QSize(600, 600);
    }
    void backgroundIsDecodedAtTheWindowSize()
    {
        QFETCH(QSize, size);
        Screen_ s(size);
        s.startUp();
        QQuickItem *background = s.find("sectionsBackground");
        QVERIFY(background);
        QVERIFY(waitUntil([&] { return background->property("status").toInt() == 1; })); // Image.Ready
        const QSize decoded(qRound(background->implicitWidth()), qRound(background->implicitHeight()));
        QVERIFY2(decoded.width() >= size.width() && decoded.height() >= size.height()
                     && (decoded.width() < size.width() + 64 || decoded.height() < size.height() + 64),
                 qPrintable(QStringLiteral("%1 x %2").arg(decoded.width()).arg(decoded.height())));
    }

    // A row makes its cards only while it is in view or near it, and comes back where it
    // stood: a long course list holds the cards of a few rows, not of all of them.
    void onlyRowsNearTheViewMakeTheirCards()
    {
        Screen_ s({1280, 800}, true, 5);
        s.startUp();
        QQuickItem *scroller = s.find("sectionsScroller");
        QQuickItem *expired = s.find("expiredSection");
        QVERIFY(scroller && expired);
        auto cardsOf = [&](QQuickItem *section) {
            QList<QQuickItem *> names;
            Screen_::findAll(section, QStringLiteral("cardName"), names);
            return names.size();
        };
        auto wideRow = [&]() -> QQuickItem * {
            for (QQuickItem *r : s.visible("courseRow"))
                if (r->property("maxX").toDouble() > 0)
                    return r;
            return nullptr;
        };
        QCOMPARE(cardsOf(expired), 0);
        QCOMPARE(s.cardName(QStringLiteral("เคมี อินทรีย์")), nullptr);
        QPointer<QQuickItem> row = wideRow(); // the six basic physics courses, near the top
        QVERIFY(row);
        press(s.visible("scrollRightButton").value(0));
        QVERIFY(s.rowsStill());
        const double offset = row->property("offset").toDouble();
        QVERIFY(offset > 0);

        // To the bottom of the page: the expired row makes its card, the top rows drop theirs,
        // list and all.
        scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
        QVERIFY(s.drawn());
        QVERIFY(s.rowsStill());
        QVERIFY(cardsOf(expired) > 0);
        QVERIFY(s.cardName(QStringLiteral("เคมี อินทรีย์")));
        QVERIFY(waitUntil([&] { return row.isNull(); }));

        scroller->setProperty("contentY", 0);
        QVERIFY(s.drawn());
        QVERIFY(s.rowsStill());
        row = wideRow();
        QVERIFY(row);
        QVERIFY(row->property("count").toInt() > 0);
        QCOMPARE(row->property("offset").toDouble(), offset);
        QCOMPARE(cardsOf(expired), 0);
    }

    void sectionsGroupActiveCoursesByKind()
    {
        Screen_ s;
        s.startUp();
        QCOMPARE(s.activeHeader(), QStringLiteral("คอร์สเรียนทั้งหมด"));
        QCOMPARE(s.kindTitles(),
                 (QStringList{QStringLiteral("• ปูพื้นฐาน"), QStringLiteral("• สรุปเข้ม"), QStringLiteral("• ตะลุยโจทย์"),
                              QStringLiteral("• MockTest"), QStringLiteral("• อื่นๆ")}));
        const QVariantMap expired = s.section(QStringLiteral("expired"));
        QCOMPARE(expired.value(QStringLiteral("title")).toString(), QStringLiteral("คอร์สหมดอายุ"));
        QVERIFY(s.shows("expiredSection"));

        // The spent course sits with the active ones but shows, and behaves, as expired.
        const QVariantMap spent = s.card(QStringLiteral("C6"));
        QCOMPARE(spent.value(QStringLiteral("buttonText")).toString(), QStringLiteral("หมดอายุ"));
        QCOMPARE(spent.value(QStringLiteral("tappable")).toBool(), false);
        s.tap(spent);
        QVERIFY(!s.f.log.hasPrefix(QStringLiteral("[CourseCard] 🚀")));
    }

    void chipsAndSearchNarrowTheSections()
    {
        Screen_ s;
        s.startUp();
        QQuickItem *physics = s.find("chip_ฟิสิกส์");
        QVERIFY(physics && physics->isVisible());
        QCOMPARE(accessibleName(physics), QStringLiteral("ตัวกรอง ฟิสิกส์"));

        press(physics);
        QCOMPARE(s.activeHeader(), QStringLiteral("คอร์สเรียน ฟิสิกส์"));
        QCOMPARE(s.kindTitles(), QStringList{QStringLiteral("• ฟิสิกส์ - ปูพื้นฐาน")} << QStringLiteral("• ฟิสิกส์ - อื่นๆ"));
        QVERIFY(s.rowsStill());
        s.save(QStringLiteral("filter-physics"));

        press(s.find("chip_ฟิสิกส์")); // choosing it again un-selects it
        QCOMPARE(s.activeHeader(), QStringLiteral("คอร์สเรียนทั้งหมด"));
        QCOMPARE(s.kindTitles().size(), 5);

        // A search that finds nothing keeps the chips and the active header only.
        QQuickItem *field = s.find("searchField");
        QVERIFY(field);
        field->forceActiveFocus();
        for (const char c : {'z', 'z', 'z'})
            QTest::keyClick(s.window, c);
        QCOMPARE(s.controller()->state().searchQuery(), QStringLiteral("zzz"));
        QVERIFY(s.kindTitles().isEmpty());
        QVERIFY(s.shows("activeHeader"));
        QVERIFY(s.shows("chipRow"));
        QVERIFY(!s.shows("expiredSection"));
        QVERIFY(s.shows("searchClearButton"));
        s.save(QStringLiteral("search-nothing"));

        press(s.find("searchClearButton"));
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(s.controller()->state().searchQuery(), QString());
        QVERIFY(!s.shows("searchClearButton"));
        QCOMPARE(s.kindTitles().size(), 5);
    }

    // A keystroke brings the sections up to date in place: a card that stays in a row that
    // stays keeps its delegate, also when the rows before it go.
    void keystrokeKeepsTheDelegatesOfCardsThatStay()
    {
        // Tall enough for every row to be in view: rows far from it make no cards.
        Screen_ s({1280, 3200});
        s.startUp();
        QPointer<QQuickItem> mock = s.cardName(QStringLiteral("Mock Test ชีวะ"));
        QPointer<QQuickItem> physics = s.cardName(QStringLiteral("ฟิสิกส์ ปูพื้นฐาน"));
        QVERIFY(mock && physics);

        s.find("searchField")->forceActiveFocus();
        QTest::keyClick(s.window, 'm');
        QCOMPARE(s.kindTitles(), QStringList{QStringLiteral("• MockTest")});
        QVERIFY(!s.cardName(QStringLiteral("ฟิสิกส์ ปูพื้นฐาน")));
        QCOMPARE(s.cardName(QStringLiteral("Mock Test ชีวะ")), mock.data());
    }

    void courseTapsAreGuarded()
    {
        Screen_ s;
        s.startUp();
        CourseListScreenController *c = s.controller();
        auto buttonEnabled = [&](const QString &id) {
            return s.card(id).value(QStringLiteral("buttonEnabled")).toBool();
        };

        s.tap(s.card(QStringLiteral("C1")), true);
        QVERIFY(s.f.log.has(QStringLiteral("[CourseCard] 🚀 Course button tapped: ฟิสิกส์ ปูพื้นฐาน (C1)")));
        QVERIFY(s.f.log.has(QStringLiteral("[CourseListScreen] 🎯 Course selected: C1 (ฟิสิกส์ ปูพื้นฐาน)")));
        QVERIFY(c->courseTapPending());
        QVERIFY(!buttonEnabled(QStringLiteral("C1")));

        // Another course within 1500 ms is refused by the screen's guard.
        s.tap(s.card(QStringLiteral("C2")), false);
        QVERIFY(s.f.log.has(
            QStringLiteral("[CourseListScreen] 🚫 Navigation in progress, ignoring course tap: เคมี สรุปเข้ม")));

        s.f.clock.advance(1000);
        QVERIFY(buttonEnabled(QStringLiteral("C1")));
        QVERIFY(c->courseTapPending());
        s.f.clock.advance(500);
        QVERIFY(!c->courseTapPending());
        s.f.clock.advance(500); // past C2's own card guard
        s.tap(s.card(QStringLiteral("C2")), false);
        QVERIFY(s.f.log.has(QStringLiteral("[CourseListScreen] 🎯 Course selected: C2 (เคมี สรุปเข้ม)")));
    }

    // A card that looks enabled opens its course; one that cannot open looks disabled. The
    // recent section does not mark its cards expired: only spent time does.
    void cardOpensExactlyWhenItLooksEnabled_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("opens");
        QTest::newRow("recent, flagged expired, time left") << "C7"
                                                            << "recent"
                                                            << "ดูต่อ" << true;
        QTest::newRow("expired section, same course") << "C7"
                                                      << "expired"
                                                      << "หมดอายุ" << false;
        QTest::newRow("recent, no time left") << "C6"
                                              << "recent"
                                              << "หมดอายุ" << false;
        QTest::newRow("recent, active course") << "C2"
                                               << "recent"
                                               << "ดูต่อ" << true;
    }
    void cardOpensExactlyWhenItLooksEnabled()
    {
        QFETCH(QString, id);
        QFETCH(QString, section);
        QFETCH(QString, buttonText);
        QFETCH(bool, opens);
        Screen_ s;
        for (const char *played : {"C2", "C6", "C7"})
            s.played(played);
        s.startUp();
        const QVariantMap card = s.card(id, section);
        QCOMPARE(card.value(QStringLiteral("buttonText")).toString(), buttonText);
        QCOMPARE(card.value(QStringLiteral("buttonEnabled")).toBool(), opens);
        QCOMPARE(card.value(QStringLiteral("tappable")).toBool(), opens);
        s.tap(card);
        QCOMPARE(s.f.log.hasPrefix(QStringLiteral("[CourseListScreen] 🎯 Course selected: %1 (").arg(id)), opens);
    }

    void eachCardHasItsOwnTapGuard()
    {
        Screen_ s;
        s.played("C1");
        s.startUp();
        s.tap(s.card(QStringLiteral("C1"), QStringLiteral("recent")));
        QVERIFY(s.f.log.has(QStringLiteral("[CourseListScreen] 🎯 Course selected: C1 (ฟิสิกส์ ปูพื้นฐาน)")));
        const QString enabled = QStringLiteral("buttonEnabled");
        QVERIFY(!s.card(QStringLiteral("C1"), QStringLiteral("recent")).value(enabled).toBool());
        // The same course's card among the active ones was not pressed.
        QVERIFY(s.card(QStringLiteral("C1")).value(enabled).toBool());
    }

    void cardKeepsItsLastPlayWhenNoneComesBack()
    {
        Screen_ s;
        s.played("C1");
        s.startUp();
        QCOMPARE(s.card(QStringLiteral("C1")).value(QStringLiteral("buttonText")).toString(), QStringLiteral("ดูต่อ"));
        // Five minutes on, with no fresh record from the server, the list is processed again.
        s.f.clock.advance(LastPlayCache::kValidityMs);
        s.controller()->logic().refreshRecentCourses();
        QVERIFY(s.f.log.has(QStringLiteral("[CourseCard] 📭 No last play data found for: ฟิสิกส์ ปูพื้นฐาน")));
        const QVariantMap card = s.card(QStringLiteral("C1"));
        QCOMPARE(card.value(QStringLiteral("buttonText")).toString(), QStringLiteral("ดูต่อ"));
        QVERIFY(card.value(QStringLiteral("hasProgress")).toBool());
    }

    void failedOpeningIsShownToTheStudent()
    {
        Screen_ s;
        s.startUp();
        QVERIFY(!s.navigator.snackBarVisible());
        press(s.visible("cardButton").value(0)); // no lesson screen can be shown here
        QVERIFY(s.f.log.hasPrefix(QStringLiteral("[COURSE_LIST] ❌ Navigation error: ")));
        QVERIFY(s.navigator.snackBarVisible());
        QCOMPARE(s.navigator.snackBarText(), QStringLiteral("ไม่สามารถเปิดคอร์สได้ กรุณาลองใหม่อีกครั้ง"));
    }

    void forcedLogoutFallsBackToTheCourseList()
    {
        Screen_ s;
        // The login screen that came before is gone; the course list is the screen shown now.
        const std::optional<ScreenContext> current = s.f.holder.currentScreen();
        QVERIFY(current);
        QCOMPARE(current->navigator, static_cast<Navigator *>(&s.navigator));
        QCOMPARE(current->id, s.list);
        QVERIFY(current->isShown());
    }

    void tabVisitsSearchProfileChipsAndCards()
    {
        Screen_ s;
        s.startUp();
        s.find("searchField")->forceActiveFocus();
        QCOMPARE(s.focusName(), QStringLiteral("searchField"));
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("profileButton"));
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("chip_ทั้งหมด"));
        // Past the chips, the first enabled card button.
        for (int i = 0; i < 20 && s.focusName().startsWith(QLatin1String("chip_")); ++i)
            QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("cardButton"));
        QVERIFY(accessibleName(s.window->activeFocusItem()).endsWith(QStringLiteral(": เข้าสู่บทเรียน")));
        QTest::keyClick(s.window, Qt::Key_Space);
        QVERIFY(s.f.log.hasPrefix(QStringLiteral("[CourseCard] 🚀 Course button tapped: ")));
    }

    // Tab goes from row to row down the whole page, though the rows below the view have no
    // cards until the page comes near them.
    void tabVisitsTheCardsOfEveryRowInOrder()
    {
        Screen_ s;
        s.startUp();
        s.find("searchField")->forceActiveFocus();
        QStringList visited;
        for (int i = 0; i < 40 && visited.size() < 5; ++i) {
            QTest::keyClick(s.window, Qt::Key_Tab);
            if (s.focusName() == QLatin1String("cardButton"))
                visited << accessibleName(s.window->activeFocusItem()).section(QLatin1Char(':'), 0, 0);
        }
        QCOMPARE(visited, (QStringList{QStringLiteral("ฟิสิกส์ ปูพื้นฐาน"), QStringLiteral("เคมี สรุปเข้ม"),
                                       QStringLiteral("คณิต ตะลุยโจทย์"), QStringLiteral("Mock Test ชีวะ"),
                                       QStringLiteral("ภาษาไทย บุฟเฟ่ต์")}));
    }

    void errorViewRetriesTheLoad()
    {
        Screen_ s({1280, 800}, false);
        s.startUp();
        QVERIFY(s.shows("errorView"));
        QCOMPARE(s.find("errorText")->property("text").toString(), QStringLiteral("ไม่พบคอร์สในระบบ กรุณาติดต่อผู้ดูแลระบบ"));
        const int loads = s.f.log.count(QStringLiteral("[DEBUG] _loadCourseData started"));
        press(s.find("retryButton"));
        QCOMPARE(s.f.log.count(QStringLiteral("[DEBUG] _loadCourseData started")), loads + 1);
        QVERIFY(s.shows("errorView"));
    }

    void scrollButtonsFollowTheRowOffset()
    {
        Screen_ s({1280, 800}, true, 5);
        s.startUp();
        QCOMPARE(s.visible("scrollLeftButton").size(), 0);
        QCOMPARE(s.visible("scrollRightButton").size(), 1); // only the six-card row overflows
        QQuickItem *row = nullptr;
        for (QQuickItem *r : s.visible("courseRow"))
            if (r->property("canScrollRight").toBool())
                row = r;
        QVERIFY(row);
        const double maxX = row->property("maxX").toDouble();
        for (int i = 0; i < 10 && !s.visible("scrollRightButton").isEmpty(); ++i) {
            press(s.visible("scrollRightButton").value(0));
            QVERIFY(s.rowsStill());
        }
        QVERIFY(s.visible("scrollRightButton").isEmpty());
        QCOMPARE(s.visible("scrollLeftButton").size(), 1);
        QCOMPARE(row->property("offset").toDouble(), maxX);
        press(s.visible("scrollLeftButton").value(0));
        QVERIFY(s.rowsStill());
        QCOMPARE(row->property("offset").toDouble(), std::max(0.0, maxX - 312));
        QCOMPARE(s.visible("scrollRightButton").size(), 1);
    }

    void replacedRowStartsAtItsBeginning()
    {
        Screen_ s({1280, 800}, true, 5);
        for (const char *played : {"B1", "B2", "B3", "B4", "B5", "C1"})
            s.played(played);
        s.startUp();
        // The recent row: six physics courses, wider than the window.
        auto part = [&](const char *name) -> QQuickItem * {
            QQuickItem *section = s.find("recentSection");
            return section ? s.findIn(section, QString::fromUtf8(name)) : nullptr;
        };
        auto atStart = [&] {
            QQuickItem *row = part("courseRow");
            return row && row->property("offset").toDouble() == 0.0 && s.visible("scrollLeftButton").isEmpty();
        };
        auto scrollRight = [&] {
            if (!s.rowsStill())
                return false;
            press(part("scrollRightButton"));
            return s.rowsStill() && !atStart();
        };
        QVERIFY(part("courseRow"));
        QVERIFY(scrollRight());

        // A search that leaves five of the six: a new row, still wider than the window.
        s.controller()->search(QStringLiteral("บทที่"));
        QCOMPARE(s.card(QStringLiteral("C1"), QStringLiteral("recent")), QVariantMap());
        QVERIFY(s.rowsStill());
        QVERIFY(atStart());
        s.controller()->search(QString());
        QVERIFY(scrollRight());

        // A chip that keeps all six: a new row (another title) of the same cards.
        press(s.find("chip_ฟิสิกส์"));
        QCOMPARE(s.section(QStringLiteral("recent")).value(QStringLiteral("title")),
                 QStringLiteral("คอร์ส ฟิสิกส์ ที่ดูล่าสุด"));
        QVERIFY(s.rowsStill());
        QVERIFY(atStart());
        s.save(QStringLiteral("row-after-filter"));
    }

    // Only what is shown exists: the main area's other views, and the pop-ups until they are
    // first opened.
    void viewsNotShownAreNotMade()
    {
        Screen_ s;
        s.startUp();
        QVERIFY(s.shows("sectionsView"));
        for (const char *name : {"loadingView", "errorView", "emptyView", "userMenu", "logoutDialog", "logoutProgress"})
            QVERIFY2(!s.window->findChild<QObject *>(QString::fromLatin1(name)), name);
        press(s.find("profileButton"));
        QVERIFY(s.opened("userMenu"));
    }

    void logoutThroughTheMenuReturnsToWelcome()
    {
        Screen_ s;
        s.startUp();
        // Esc closes the menu; the close button too.
        press(s.find("profileButton"));
        QVERIFY(s.opened("userMenu"));
        QVERIFY(s.shows("menuLogout"));
        QCOMPARE(s.find("menuName")->property("text").toString(), QStringLiteral("Somchai Jaidee"));
        s.save(QStringLiteral("user-menu"));
        QTest::keyClick(s.window, Qt::Key_Escape);
        QVERIFY(s.closed("userMenu"));
        QVERIFY(!s.shows("menuLogout"));

        // Cancelling the confirmation changes nothing; it is what Enter does when the dialog opens.
        press(s.find("profileButton"));
        QVERIFY(s.opened("userMenu"));
        press(s.find("menuLogout"));
        QVERIFY(s.closed("userMenu") && s.opened("logoutDialog"));
        QVERIFY(s.shows("logoutConfirm"));
        QTRY_VERIFY(s.find("logoutCancel")->hasActiveFocus());
        QTest::keyClick(s.window, Qt::Key_Return);
        QVERIFY(s.closed("logoutDialog"));
        QVERIFY(!s.shows("logoutConfirm"));
        QVERIFY(s.navigator.isShown(s.list));
        QVERIFY(!s.controller()->logoutInProgress());

        press(s.find("profileButton"));
        QVERIFY(s.opened("userMenu"));
        press(s.find("menuLogout"));
        QVERIFY(s.closed("userMenu") && s.opened("logoutDialog"));
        press(s.find("logoutConfirm"));
        QVERIFY(s.controller()->logoutInProgress());
        QVERIFY(s.opened("logoutProgress"));
        QVERIFY(s.shows("logoutProgressContent"));
        s.save(QStringLiteral("logout-progress"));
        s.f.clock.advance(499);
        QVERIFY(s.navigator.isShown(s.list));
        s.f.clock.advance(1);
        QVERIFY(waitUntil([&] { return !s.navigator.isShown(s.list); }));
        QCOMPARE(s.navigator.depth(), 1);
        const auto top = s.navigator.topScreen();
        QVERIFY(top);
        QCOMPARE(int(s.navigator.screenOf(*top).value_or(Screen::Terms)), int(Screen::Welcome));
        QVERIFY(!s.f.appManager.userData());
        QVERIFY(!s.navigator.back()); // nothing to go back to
    }

    // Right after a login the record lands a moment after the screen: the course list and the
    // last-play cache's first pass take it up the moment it arrives.
    void recordArrivingLateIsTakenUpAtOnce_data()
    {
        QTest::addColumn<qint64>("arrivalMs");
        QTest::newRow("in the task after the screen, as the login sends it") << qint64(0);
        QTest::newRow("50 ms later") << qint64(50);
        QTest::newRow("just before the limit") << CourseListLogic::kUserWaitMs - 1;
    }
    void recordArrivingLateIsTakenUpAtOnce()
    {
        QFETCH(qint64, arrivalMs);
        LoginFixture f;
        CourseListScreenController controller(
            ScreenContext{&f.navigator, f.navigator.push(Screen::CourseList)},
            CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
        f.clock.after(arrivalMs, &f.clock,
                      [&] { f.appManager.setUserData(UserData::fromApiResponse(successReply())); });
        f.clock.advance(arrivalMs);

        QCOMPARE(controller.state().activeCourses().size(), 1);
        QVERIFY(!controller.state().isLoading());
        QVERIFY(f.log.has(QStringLiteral("[LastPlay] 🚀 Initializing LastPlayCache and starting background refresh")));
    }

    void recordThatNeverComesEndsTheWaitAfter30Seconds()
    {
        LoginFixture f;
        CourseListScreenController controller(
            ScreenContext{&f.navigator, f.navigator.push(Screen::CourseList)},
            CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
        f.clock.advance(CourseListLogic::kUserWaitMs - 1);
        QVERIFY(controller.state().isLoading());
        QCOMPARE(controller.state().loadingMessage(), QStringLiteral("กำลังโหลดข้อมูลผู้ใช้... (28.0s)"));
        QVERIFY(!f.log.hasPrefix(QStringLiteral("[LastPlay] 🚀 Initializing")));

        f.clock.advance(1);
        QCOMPARE(controller.state().errorMessage(),
                 std::optional<QString>(QStringLiteral("ไม่พบข้อมูลผู้ใช้ กรุณาเข้าสู่ระบบใหม่")));
        QVERIFY(!controller.state().isLoading());
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] Still waiting for user data... (30.0s)")));
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] ❌ Timeout waiting for user data")));
        // The last-play cache starts all the same, without the record's courses.
        QVERIFY(f.log.has(QStringLiteral("[LastPlay] 🚀 Initializing LastPlayCache and starting background refresh")));
    }
};

QTEST_MAIN(TestCourseListScreen)
#include "tst_course_list_screen.moc"
