// The course list's work per keystroke in the search box, over 1,000 courses: the section
// filter alone, and the whole redraw (chips, sections with kinds, card texts). Budget: 8 ms.

#include "catalogue/CourseCardFormat.h"
#include "catalogue/CourseFilterLogic.h"
#include "catalogue/CourseListState.h"
#include "catalogue/CourseSections.h"
#include "core/Log.h"

#include <QDateTime>
#include <benchmark/benchmark.h>

using namespace varnelo;

namespace {

// Used by the filter benchmark only; Redraw splits its own 700 + 200 + 100 courses, which must be
// kept in step by hand.
constexpr int kCourses = 1000;

const QStringList kSubjects = {"ฟิสิกส์", "คณิตศาสตร์", "เคมี",    "ชีววิทยา", "English", "ภาษาไทย", "สังคม",
                               "TGAT", "TPAT 1",   "TPAT 3", "NETSAT", "สอวน.",   "ทบทวน",   "Buffet"};
// Seven kinds against fourteen subjects: since 7 divides 14, a subject is always paired with the
// same kind. The empty kind leaves two spaces in a row in the name.
const QStringList kKinds = {"ปูพื้นฐาน", "สรุปเข้ม", "ตะลุยโจทย์", "Mock Test", "Summary", "Basic", ""};

// Numbers run from firstNumber upwards, so lists made with ranges that do not overlap share no
// ids.
QList<CourseModel> generateCourses(int count, int firstNumber)
{
    QList<CourseModel> list;
    for (int i = 0; i < count; ++i) {
        const int n = firstNumber + i;
        CourseModel c;
        c.id = QStringLiteral("C%1").arg(n);
        // Each arg() fills the lowest-numbered marker left, so the calls must stay in this order.
        // Course 16 becomes เคมี ม.5 ตะลุยโจทย์ รุ่น 16.
        c.name = QStringLiteral("%1 ม.%2 %3 รุ่น %4")
                     .arg(kSubjects.at(n % kSubjects.size()))
                     .arg(4 + n % 3)
                     .arg(kKinds.at(n % kKinds.size()))
                     .arg(n);
        c.description = QStringLiteral("คอร์สเรียนออนไลน์ - %1 บทเรียน").arg(5 + n % 20);
        c.playLength = 36000;
        // Every eleventh course has no viewing time left: 22 gets 0, 23 gets 3623.
        c.playLeft = n % 11 == 0 ? 0 : 3600 + n;
        c.courseVdoLength = 5400 + n;
        c.expirationDayLeft = n % 365;
        c.expirationDatetime = QStringLiteral("2026-12-31 23:59:59");
        list.append(c);
    }
    return list;
}

// The search text after each keystroke of a typed query, cycled through.
const QStringList kKeystrokes = [] {
    QStringList typed;
    const QString query = QStringLiteral("ฟิสิกส์ ม.5");
    // Prefixes grow by one UTF-16 unit, so a Thai vowel sign counts as a keystroke of its own: ฟ,
    // then ฟิ, up to all 11 units. Course 28 has the full query in its name.
    for (int i = 1; i <= query.size(); ++i)
        typed << query.left(i);
    return typed;
}();

void FilterPerKeystroke(benchmark::State &state, const QString &filter)
{
    // Console output would otherwise be timed along with the filtering.
    Log::setConsoleEnabled(false);
    const QList<CourseModel> courses = generateCourses(kCourses, 1);
    qsizetype i = 0;
    for (auto _ : state) {
        const QString &query = kKeystrokes.at(i++ % kKeystrokes.size());
        auto kept = CourseFilterLogic::filterCourses(courses, filter, false, query);
        // Keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(kept);
    }
}

// keystrokes: the search texts cycled through; a single empty text is the worst case, where
// every course stays on screen (the search box just cleared).
void Redraw(benchmark::State &state, const QString &filter, const QStringList &keystrokes)
{
    Log::setConsoleEnabled(false);
    CourseListState list;
    // The three number ranges join up, 1 to 700, 701 to 900 and 901 to 1000, so no course appears
    // in two lists.
    list.updateCourses(generateCourses(700, 1), generateCourses(200, 701), generateCourses(100, 901));
    list.setLastPlayDataAvailable(true);
    list.setSelectedFilter(filter);
    // Taken once, so the cards in a run are formatted against the same moment and reading the
    // clock is not timed.
    const QDateTime now = QDateTime::currentDateTime();
    qsizetype i = 0;
    double cards = 0;
    for (auto _ : state) {
        // The query must be set before the chips and sections are read from the list. keystrokes
        // must not be empty, as the index is taken modulo its size.
        list.setSearchQuery(keystrokes.at(i++ % keystrokes.size()));
        const QStringList chips = list.getAvailableFilters();
        const CourseSections sections = CourseSectionsBuilder::build(list);
        auto addCards = [&](const CourseSection &section) {
            for (const CourseModel &course : section.courses) {
                const CourseCardInfo info = CourseCardFormat::courseCardInfo(course, section.expired, nullptr, now);
                benchmark::DoNotOptimize(info);
                ++cards;
            }
        };
        // The recent and expired sections can be absent, so they are tested before use; the kinds
        // are a plain list that may be empty.
        if (sections.recent)
            addCards(*sections.recent);
        for (const CourseSection &section : sections.activeKinds)
            addCards(section);
        if (sections.expired)
            addCards(*sections.expired);
        benchmark::DoNotOptimize(chips);
    }
    // The total is divided by the iterations: 3000 cards over 10 redraws shows as 300. A course
    // shown in two sections counts twice.
    state.counters["cards"] = benchmark::Counter(cards, benchmark::Counter::kAvgIterations);
}

void RedrawPerKeystroke(benchmark::State &state, const QString &filter) { Redraw(state, filter, kKeystrokes); }
// A list of one empty text, so the index stays 0 and the query is the same in each iteration.
void RedrawEverythingShown(benchmark::State &state, const QString &filter) { Redraw(state, filter, {QString()}); }

} // namespace

BENCHMARK_CAPTURE(FilterPerKeystroke, all_1000, QStringLiteral("ทั้งหมด"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPerKeystroke, physics_1000, QStringLiteral("ฟิสิกส์"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RedrawPerKeystroke, all_1000, QStringLiteral("ทั้งหมด"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RedrawPerKeystroke, physics_1000, QStringLiteral("ฟิสิกส์"))->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(RedrawEverythingShown, all_1000, QStringLiteral("ทั้งหมด"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
