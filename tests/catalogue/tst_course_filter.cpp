/*
 * Checks the rules that sort courses by keywords in their names, into filter chips, card badges
 * and kinds, and the step that turns a list state into the sections a screen shows. Most tests
 * come in pairs: a slot ending in _data fills a table, and QtTest runs the slot of the same base
 * name once per row, where QFETCH reads the columns by name and type. The rule tests pass names
 * and labels straight to static functions. The view and section tests first fill a fresh
 * CourseListState through its setters and then ask the builder for the result.
 */
#include "catalogue/CourseFilterLogic.h"
#include "catalogue/CourseListState.h"
#include "catalogue/CourseSections.h"
#include "support/LogCapture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kAll = QStringLiteral("ทั้งหมด");

// The id is built from the name, so equal names in two lists mean the same course id. The
// description is the same for all and holds บทเรียน, which none of the names in filterAndSearch
// contains; its row on descriptions depends on that.
CourseModel course(const QString &name, qint64 playLeft = 3600)
{
    CourseModel c;
    c.id = QStringLiteral("id-") + name;
    c.name = name;
    c.description = QStringLiteral("คอร์สเรียนออนไลน์ - 3 บทเรียน");
    c.playLeft = playLeft;
    return c;
}

QList<CourseModel> courses(const QStringList &names)
{
    QList<CourseModel> list;
    for (const QString &name : names)
        list.append(course(name));
    return list;
}

QStringList names(const QList<CourseModel> &list)
{
    QStringList out;
    for (const CourseModel &c : list)
        out << c.name;
    return out;
}

} // namespace

class TestCourseFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two expectations per row, because a course may pass a section's filter without being a
    // reason to show the chip. They differ in one row, the Latin "review".
    void filterRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("narrowsTo");  // section filter
        QTest::addColumn<bool>("offersChip"); // chip offering
        QTest::newRow("thai keyword") << "ฟิสิกส์ ม.4"
                                      << "ฟิสิกส์" << true << true;
        QTest::newRow("latin keyword, any case") << "PHYSICS Basic"
                                                 << "ฟิสิกส์" << true << true;
        QTest::newRow("short thai keyword") << "ชีวะ ม.5"
                                            << "ชีววิทยา" << true << true;
        QTest::newRow("review passes but offers no chip") << "Math review"
                                                          << "ทบทวน" << true << false;
        QTest::newRow("thai review word offers the chip") << "ทบทวนบทเรียน เคมี"
                                                          << "ทบทวน" << true << true;
        // Keywords match inside words: Bagatelle holds gat from its third letter, and that is
        // enough for both rules. Asking for whole words would break this row.
        QTest::newRow("gat inside a word is TGAT") << "Bagatelle"
                                                   << "TGAT" << true << true;
        QTest::newRow("tpat with and without space") << "tpat1 intensive"
                                                     << "TPAT 1" << true << true;
        QTest::newRow("one name, two subjects: tpat") << "TPAT 3 Physics"
                                                      << "TPAT 3" << true << true;
        QTest::newRow("one name, two subjects: physics") << "TPAT 3 Physics"
                                                         << "ฟิสิกส์" << true << true;
        QTest::newRow("net sat with a space") << "NET SAT 2025"
                                              << "NETSAT" << true << true;
        QTest::newRow("olympiad") << "ค่าย สอวน. ฟิสิกส์"
                                  << "สอวน." << true << true;
        QTest::newRow("thai language by thai word") << "ภาษาไทย ม.6"
                                                    << "ภาษาไทย" << true << true;
        QTest::newRow("other subject") << "คณิตศาสตร์ ม.4"
                                       << "ฟิสิกส์" << false << false;
        // A label with no keywords of its own falls back to being searched for in the name,
        // ignoring case: Lab is found in LAB.
        QTest::newRow("unknown label matches itself, lower case") << "Chemistry LAB"
                                                                  << "Lab" << true << true;
    }
    void filterRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(bool, narrowsTo);
        QFETCH(bool, offersChip);
        QCOMPARE(CourseFilterLogic::courseMatchesCategory(name, label), narrowsTo);
        QCOMPARE(CourseFilterLogic::courseOffersChip(name, label), offersChip);
    }

    void availableChipsFollowTheFixedOrder()
    {
        CourseListState state;
        QCOMPARE(state.getAvailableFilters(), QStringList{kAll});

        // Each list counts; "review" alone does not offer "ทบทวน".
        state.updateCourses(courses({"เคมี ม.4"}), courses({"ฟิสิกส์ ม.5"}), courses({"Course review"}));
        // The arguments are the active, expired and recent lists, in that order. Chemistry is the
        // active one here, yet ฟิสิกส์ comes first, so the chips do not follow the order of the
        // courses.
        QCOMPARE(state.getAvailableFilters(), (QStringList{kAll, "ฟิสิกส์", "เคมี"}));

        // An update replaces all three lists, so the เคมี chip is gone. The first name yields two
        // chips, and both land behind those of the later names.
        state.updateCourses(courses({"ทบทวน TGAT", "English", "Physics"}), {}, {});
        QCOMPARE(state.getAvailableFilters(), (QStringList{kAll, "ฟิสิกส์", "ภาษาอังกฤษ", "TGAT", "ทบทวน"}));
    }

    void filterAndSearch_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("query"); // "<none>" for no query
        QTest::addColumn<QStringList>("kept");
        const QStringList every{"ฟิสิกส์ ปูพื้นฐาน", "Physics Review", "เคมี สรุป", "Math Mock"};
        QTest::newRow("all, no query") << kAll << "<none>" << every;
        QTest::newRow("all, empty query") << kAll << "" << every;
        QTest::newRow("all, text only in descriptions") << kAll << "บทเรียน" << every;
        QTest::newRow("query ignores case") << kAll << "PHYSICS" << QStringList{"Physics Review"};
        QTest::newRow("filter alone") << "ฟิสิกส์"
                                      << "<none>" << QStringList{"ฟิสิกส์ ปูพื้นฐาน", "Physics Review"};
        QTest::newRow("filter and query") << "ฟิสิกส์"
                                          << "review" << QStringList{"Physics Review"};
        QTest::newRow("review filter takes latin review") << "ทบทวน"
                                                          << "<none>" << QStringList{"Physics Review"};
        QTest::newRow("nothing left") << "เคมี"
                                      << "math" << QStringList{};
    }
    void filterAndSearch()
    {
        QFETCH(QString, filter);
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        const QList<CourseModel> all = courses({"ฟิสิกส์ ปูพื้นฐาน", "Physics Review", "เคมี สรุป", "Math Mock"});
        // An absent query and an empty one are different arguments with the same outcome. A
        // QString column cannot hold std::nullopt, hence the marker text.
        const std::optional<QString> q = query == "<none>" ? std::nullopt : std::optional<QString>(query);
        LogCapture log;
        QCOMPARE(names(CourseFilterLogic::filterCourses(all, filter, false, q)), kept);
        QCOMPARE(names(CourseFilterLogic::filterCourses(all, filter, true, q)),
                 kept); // the expired mark changes nothing
        QVERIFY(log.hasPrefix("[DEBUG] 🔍 Starting filter: "));
        // Kept courses are logged as a list numbered from 1. The guard is needed because first()
        // must not be called on an empty list, and the last row keeps nothing.
        if (!kept.isEmpty())
            QVERIFY(log.has("[DEBUG]   1. " + kept.first()));
    }

    // Colours are written as 0xAARRGGBB, the layout of QRgb, so the leading FF means opaque.
    // ภาษาไทย and NETSAT are known filters but share the grey that an unknown label gets.
    void chipColoursAndStyle_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<uint>("color");
        QTest::newRow("all") << kAll << 0xFF2196F3u;
        QTest::newRow("physics chip is purple") << "ฟิสิกส์" << 0xFF9C27B0u;
        QTest::newRow("math") << "คณิตศาสตร์" << 0xFFF44336u;
        QTest::newRow("english") << "ภาษาอังกฤษ" << 0xFF448AFFu;
        QTest::newRow("tpat 5") << "TPAT 5" << 0xFF795548u;
        QTest::newRow("review") << "ทบทวน" << 0xFF009688u;
        QTest::newRow("thai is grey") << "ภาษาไทย" << 0xFF9E9E9Eu;
        QTest::newRow("netsat is grey") << "NETSAT" << 0xFF9E9E9Eu;
        QTest::newRow("unknown is grey") << "อะไร" << 0xFF9E9E9Eu;
    }
    void chipColoursAndStyle()
    {
        QFETCH(QString, label);
        QFETCH(uint, color);
        QCOMPARE(CourseFilterLogic::tagColor(label).rgba(), QRgb(color));

        const ChipStyle selected = CourseFilterLogic::chipStyle(label, true);
        QCOMPARE(selected.border.rgba(), QRgb(color));
        QCOMPARE(selected.text.rgba(), QRgb(color));
        QVERIFY(selected.bold);
        // Alpha is compared in whole percent, because a colour stores it in fixed steps: 0.1 kept
        // in eight bits would be 26/255, or 10.2 percent, and still round to 10.
        QCOMPARE(qRound(selected.background.alphaF() * 100), 20);
        const ChipStyle plain = CourseFilterLogic::chipStyle(label, false);
        QCOMPARE(plain.border.rgba(), QRgb(0xFFE0E0E0));
        QCOMPARE(plain.text.rgba(), QRgb(0xFF616161));
        QVERIFY(!plain.bold);
        QCOMPARE(qRound(plain.background.alphaF() * 100), 10);
        // The tint keeps the label's colour even when border and text are grey. rgb() ignores
        // alpha, so this compares red, green and blue alone.
        QCOMPARE(plain.background.rgb(), QColor::fromRgba(color).rgb());
    }

    // Tapping works as a toggle: a different chip replaces the selection, and the selected one
    // falls back to the all label. For the all chip both outcomes coincide, so it cannot be
    // switched off.
    void chipTapSelectsAndUnselects_data()
    {
        QTest::addColumn<QString>("tapped");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("after");
        QTest::newRow("another chip") << "เคมี" << kAll << "เคมี";
        QTest::newRow("the selected chip again") << "ฟิสิกส์"
                                                 << "ฟิสิกส์" << kAll;
        QTest::newRow("all again stays all") << kAll << kAll << kAll;
    }
    void chipTapSelectsAndUnselects()
    {
        QFETCH(QString, tapped);
        QFETCH(QString, selected);
        QFETCH(QString, after);
        QCOMPARE(CourseFilterLogic::filterAfterChipTap(tapped, selected), after);
    }

    // A card gets one badge, so the checks have a precedence and a name with several keywords
    // takes the first that applies: an expired course before any name, TPAT and Buffet before the
    // subject. The colours are separate from those of the chips: physics is 0xFFD32F2F here and
    // 0xFF9C27B0 on its chip.
    void cardCategories_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<uint>("color");
        QTest::newRow("tpat before physics") << "TPAT 3 Physics" << false << "TPAT 3" << 0xFF0097A7u;
        QTest::newRow("tpat1 before math") << "Math tpat1" << false << "TPAT 1" << 0xFFE64A19u;
        QTest::newRow("t-gat") << "T-GAT ภาษา" << false << "TGAT" << 0xFF303F9Fu;
        // Stricter than the chip rule, where the gat in Bagatelle already counts as TGAT; here GAT
        // without the T falls to the catch-all badge.
        QTest::newRow("gat alone is no badge") << "GAT เชื่อมโยง" << false << "อื่นๆ" << 0xFF388E3Cu;
        QTest::newRow("buffet before math") << "Buffet Math" << false << "Buffet" << 0xFFF57C00u;
        QTest::newRow("thai buffet") << "บุฟเฟ่ต์ ทุกวิชา" << false << "Buffet" << 0xFFF57C00u;
        QTest::newRow("physics card is red") << "Physics ม.4" << false << "ฟิสิกส์" << 0xFFD32F2Fu;
        QTest::newRow("english badge is short") << "English Grammar" << false << "อังกฤษ" << 0xFF2962FFu;
        QTest::newRow("review") << "Review ม.6" << false << "ทบทวน" << 0xFF00796Bu;
        QTest::newRow("olympiad") << "Olympic Camp" << false << "สอวน." << 0xFF1976D2u;
        QTest::newRow("nothing matches") << "Art" << false << "อื่นๆ" << 0xFF388E3Cu;
        QTest::newRow("expired beats every name") << "TPAT 3 Physics" << true << "หมดอายุ" << 0xFF9E9E9Eu;
    }
    void cardCategories()
    {
        QFETCH(QString, name);
        QFETCH(bool, expired);
        QFETCH(QString, badge);
        QFETCH(uint, color);
        const CardCategory category = CourseFilterLogic::cardCategory(name, expired);
        QCOMPARE(category.badge, badge);
        QCOMPARE(category.color.rgba(), QRgb(color));
    }

    // A name falls under one kind, so its course cannot show up in two groups: Basic Mock has
    // keywords of two kinds and goes to ปูพื้นฐาน. A name without a keyword still gets a group,
    // อื่นๆ.
    void courseKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("basic") << "ปูพื้นฐาน ฟิสิกส์"
                               << "ปูพื้นฐาน";
        QTest::newRow("basic in english") << "Chemistry Basic"
                                          << "ปูพื้นฐาน";
        QTest::newRow("summary") << "Physics Summary"
                                 << "สรุปเข้ม";
        QTest::newRow("speed up") << "Speed Up Math"
                                  << "สรุปเข้ม";
        QTest::newRow("advanced") << "Advanced Chemistry"
                                  << "ตะลุยโจทย์";
        QTest::newRow("olympiad") << "สอวน. ฟิสิกส์"
                                  << "ตะลุยโจทย์";
        QTest::newRow("mock") << "TGAT Mock Exam"
                              << "MockTest";
        QTest::newRow("first kind wins") << "Basic Mock"
                                         << "ปูพื้นฐาน";
        QTest::newRow("no keyword") << "Biology"
                                    << "อื่นๆ";
    }
    void courseKinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QCOMPARE(CourseFilterLogic::courseKind(name).kind, kind);
    }

    // The enum values travel as int, which QtTest stores and prints without further set-up. The
    // rows show the precedence: courses in hand win over an error or a running load, so a failed
    // refresh does not hide the list.
    void mainView_data()
    {
        QTest::addColumn<bool>("withCourses");
        QTest::addColumn<QString>("step"); // what happened last
        QTest::addColumn<int>("view");
        QTest::newRow("fresh") << false << "" << int(MainView::Loading);
        QTest::newRow("error, no courses") << false << "error" << int(MainView::Error);
        QTest::newRow("error over courses") << true << "error" << int(MainView::Sections);
        QTest::newRow("loading over courses") << true << "loading" << int(MainView::Sections);
        QTest::newRow("loaded with courses") << true << "" << int(MainView::Sections);
        QTest::newRow("loaded without anything") << false << "loaded" << int(MainView::Empty);
    }
    void mainView()
    {
        QFETCH(bool, withCourses);
        QFETCH(QString, step);
        QFETCH(int, view);
        CourseListState state;
        if (withCourses)
            state.updateCourses(courses({"Physics"}), {}, {});
        // An empty step does nothing more. Without courses that leaves a new state, which counts
        // as loading, whereas an update with three empty lists counts as loaded and gives the
        // empty view.
        if (step == "error")
            state.setError(QStringLiteral("x"));
        else if (step == "loading")
            state.setLoading(true, QStringLiteral("กำลังจัดเรียงคอร์ส..."));
        else if (step == "loaded")
            state.updateCourses({}, {}, {});
        QCOMPARE(int(CourseSectionsBuilder::mainView(state)), view);
    }

    // The flag has three states here: not set yet, true and false. Not set means loading, even
    // with a recent course in hand, and the courses form needs both a true flag and a course. An
    // error wins over the empty form that a false flag would give.
    void recentSectionForms_data()
    {
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("recentCount");
        QTest::addColumn<int>("form");
        QTest::newRow("loading") << false << false << false << 1 << int(RecentForm::Loading);
        QTest::newRow("courses") << true << false << true << 1 << int(RecentForm::Courses);
        QTest::newRow("flag without courses") << true << false << true << 0 << int(RecentForm::Empty);
        QTest::newRow("courses without flag") << true << false << false << 1 << int(RecentForm::Empty);
        QTest::newRow("failed") << true << true << false << 1 << int(RecentForm::Error);
    }
    void recentSectionForms()
    {
        QFETCH(bool, resolved);
        QFETCH(bool, failed);
        QFETCH(bool, available);
        QFETCH(int, recentCount);
        QFETCH(int, form);
        CourseListState state;
        state.updateCourses({}, {}, recentCount ? courses({"Physics"}) : QList<CourseModel>{});
        if (resolved)
            state.setLastPlayDataAvailable(available);
        if (failed)
            state.setLastPlayError(QStringLiteral("ไม่สามารถโหลดคอร์สล่าสุดได้: x"));
        QCOMPARE(int(CourseSectionsBuilder::recentForm(state)), form);
    }

    void sectionsGroupFilterAndTitle()
    {
        CourseListState state;
        state.updateCourses(courses({"Physics Basic", "Physics Mock", "Chemistry Basic", "Biology", "Physics Summary"}),
                            {course("Physics Old"), course("Chemistry Old")}, courses({"Physics Mock"}));
        state.setLastPlayDataAvailable(true);

        CourseSections all = CourseSectionsBuilder::build(state);
        QCOMPARE(all.recent->title, QStringLiteral("คอร์สที่ดูล่าสุด"));
        QCOMPARE(all.activeHeader, QStringLiteral("คอร์สเรียนทั้งหมด"));
        QStringList titles;
        // Each group is folded into one string of title and names, so a single comparison covers
        // the order of the kinds, the courses in them and the absence of empty kinds. Physics Mock
        // is second in the input, but its group comes after that of Physics Summary, which is
        // last.
        for (const CourseSection &s : all.activeKinds)
            titles << s.title + ":" + names(s.courses).join(",");
        QCOMPARE(titles, (QStringList{"• ปูพื้นฐาน:Physics Basic,Chemistry Basic", "• สรุปเข้ม:Physics Summary",
                                      "• MockTest:Physics Mock", "• อื่นๆ:Biology"}));
        // The key joins title, filter and number of courses, here ทั้งหมด and 2. A changed filter
        // or count gives a new key; swapping one course for another under the same title would
        // not.
        QCOMPARE(all.activeKinds.first().rowKey, QStringLiteral("• ปูพื้นฐาน-ทั้งหมด-2"));
        QVERIFY(all.expired->expired && !all.expired->opensCourses);
        QCOMPARE(all.expired->title, QStringLiteral("คอร์สหมดอายุ"));

        // Filter and query apply to all three lists. Of the active names Physics Basic alone meets
        // both; the recent Physics Mock and the expired Physics Old fit the filter but lack basic,
        // so those two sections go.
        state.setSelectedFilter(QStringLiteral("ฟิสิกส์"));
        state.setSearchQuery(QStringLiteral("  basic  ")); // blanks around the query do not count
        CourseSections physics = CourseSectionsBuilder::build(state);
        QVERIFY(!physics.recent); // nothing left: no section, not even a title
        QCOMPARE(physics.activeKinds.size(), 1);
        QCOMPARE(physics.activeKinds.first().title, QStringLiteral("• ฟิสิกส์ - ปูพื้นฐาน"));
        QCOMPARE(physics.activeKinds.first().rowKey, QStringLiteral("• ฟิสิกส์ - ปูพื้นฐาน-ฟิสิกส์-1"));
        QVERIFY(!physics.expired);

        // A filter nothing active matches leaves the header alone.
        state.setSelectedFilter(QStringLiteral("เคมี"));
        // Chemistry Basic fits this filter, so it is the query that empties the groups; the header
        // still names the filter.
        state.setSearchQuery(QStringLiteral("zzz"));
        CourseSections none = CourseSectionsBuilder::build(state);
        QVERIFY(none.showActive);
        QCOMPARE(none.activeHeader, QStringLiteral("คอร์สเรียน เคมี"));
        QVERIFY(none.activeKinds.isEmpty());
        QCOMPARE(CourseSectionsBuilder::recentTitle(QStringLiteral("เคมี")), QStringLiteral("คอร์ส เคมี ที่ดูล่าสุด"));
    }
};

// The slots run on a QCoreApplication, which is enough because QColor needs no window system. The
// moc file is included after the class because a Q_OBJECT class declared in a source file needs
// its generated code there.
QTEST_GUILESS_MAIN(TestCourseFilter)
#include "tst_course_filter.moc"
