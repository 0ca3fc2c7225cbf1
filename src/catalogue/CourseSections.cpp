/*
 * Works out from a CourseListState what the main area draws: the view that fills it, the form of
 * the recent part, and the sections with their courses. Nothing is kept between calls. build
 * passes the recent courses, the active courses of each kind and the expired ones through the same
 * section helper, which applies the filter and the search. mainView is separate from build, so a
 * caller asks for both.
 */
#include "catalogue/CourseSections.h"

#include "catalogue/CourseFilterLogic.h"
#include "catalogue/CourseListState.h"

namespace varnelo {

namespace {

const QColor kRecentColor = QColor::fromRgba(0xFF1E88E5);
const QColor kActiveColor = QColor::fromRgba(0xFF388E3C);
const QColor kExpiredColor = QColor::fromRgba(0xFFE53935);

bool isAll(const QString &filter) { return filter == CourseFilterLogic::allLabel(); }

// A section of the courses left after search and filter; none when nothing is left, since an
// empty section draws nothing, not even its title.
std::optional<CourseSection> section(QString id, QString title, QColor color, QString icon, bool expired,
                                     bool opensCourses, const QList<CourseModel> &courses, const CourseListState &state)
{
    QList<CourseModel> kept = CourseFilterLogic::filterCourses(
        courses, state.selectedFilter(), expired, CourseSectionsBuilder::effectiveQuery(state.searchQuery()));
    if (kept.isEmpty())
        return std::nullopt;
    CourseSection s;
    s.id = std::move(id);
    // Read title here, before the next line moves it away. Title T, filter F and 3 kept courses
    // give "T-F-3"; a search that leaves 2 gives "T-F-2", and the row is replaced. Other courses
    // in the same number leave the key as it is.
    s.rowKey = title + QLatin1Char('-') + state.selectedFilter() + QLatin1Char('-') + QString::number(kept.size());
    s.title = std::move(title);
    s.color = color;
    s.icon = std::move(icon);
    s.expired = expired;
    s.opensCourses = opensCourses;
    s.courses = std::move(kept);
    return s;
}

} // namespace

MainView CourseSectionsBuilder::mainView(const CourseListState &state)
{
    const bool any = state.hasAnyCourses();
    // Loading is tested before the error, so with no courses held a new attempt shows as loading
    // even while the message of the last one is still stored.
    if (state.isLoading() && !any)
        return MainView::Loading;
    if (state.errorMessage() && !any)
        return MainView::Error;
    if (any || state.isLoading())
        return MainView::Sections;
    // Reached only with no course held, no loading under way and no error.
    return MainView::Empty;
}

RecentForm CourseSectionsBuilder::recentForm(const CourseListState &state)
{
    // The order matters: setLastPlayLoading does not clear an earlier error, so testing the error
    // first would show the old failure during a new load.
    if (state.isLastPlayLoading())
        return RecentForm::Loading;
    if (state.lastPlayError())
        return RecentForm::Error;
    // The flag and the recent list are set by different setters, so either can hold without the
    // other; both are required here.
    if (state.hasLastPlayData() && !state.recentCourses().isEmpty())
        return RecentForm::Courses;
    return RecentForm::Empty;
}

std::optional<QString> CourseSectionsBuilder::effectiveQuery(const QString &searchQuery)
{
    // Blanks inside the text stay: "  a b " becomes "a b".
    QString query = searchQuery.trimmed();
    if (query.isEmpty())
        return std::nullopt;
    return query;
}

QString CourseSectionsBuilder::recentTitle(const QString &filter)
{
    return isAll(filter) ? QStringLiteral("คอร์สที่ดูล่าสุด") : QStringLiteral("คอร์ส %1 ที่ดูล่าสุด").arg(filter);
}

QString CourseSectionsBuilder::activeHeader(const QString &filter)
{
    return isAll(filter) ? QStringLiteral("คอร์สเรียนทั้งหมด") : QStringLiteral("คอร์สเรียน ") + filter;
}

QString CourseSectionsBuilder::kindTitle(const QString &kind, const QString &filter)
{
    // For kind K, the "all" filter gives "• K" and a filter F gives "• F - K". The two-argument
    // arg fills both places in one pass, so a "%2" inside the filter text would not be replaced.
    return isAll(filter) ? QStringLiteral("• ") + kind : QStringLiteral("• %1 - %2").arg(filter, kind);
}

QString CourseSectionsBuilder::expiredTitle() { return QStringLiteral("คอร์สหมดอายุ"); }

CourseSections CourseSectionsBuilder::build(const CourseListState &state)
{
    const QString &filter = state.selectedFilter();
    CourseSections out;

    out.recentForm = recentForm(state);
    // Uses the "all" label whatever filter is selected, so the title over the box forms does not
    // change with the chips.
    out.recentHeader = recentTitle(CourseFilterLogic::allLabel());
    // recentForm looks at the unfiltered list, so the form can be Courses while recent is none
    // because filter and search removed everything.
    if (out.recentForm == RecentForm::Courses)
        out.recent = section(QStringLiteral("recent"), recentTitle(filter), kRecentColor, QStringLiteral("history"),
                             false, true, state.recentCourses(), state);

    if (!state.activeCourses().isEmpty()) {
        // Set before any filtering, so the header stays even when no kind has a course left.
        out.showActive = true;
        out.activeHeader = activeHeader(filter);
        out.activeHeaderColor = kActiveColor;
        const QList<CourseKind> &kinds = CourseFilterLogic::courseKinds();
        // One bucket per kind, at the same index as in the table. Sections therefore come out in
        // table order, and courses within a bucket keep the order of the active list.
        QList<QList<CourseModel>> byKind(kinds.size());
        for (const CourseModel &course : state.activeCourses()) {
            // The kind is matched by its text, and the first match ends the search, so a course
            // lands in at most one bucket; a kind the table lacks would put it in none.
            const QString kind = CourseFilterLogic::courseKind(course.name).kind;
            for (qsizetype i = 0; i < kinds.size(); ++i) {
                if (kinds.at(i).kind == kind) {
                    byKind[i].append(course);
                    break;
                }
            }
        }
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            if (byKind.at(i).isEmpty())
                continue;
            const CourseKind &kind = kinds.at(i);
            // The id is the bare kind while the title includes the filter, so a section keeps its
            // identity when another chip is selected even though its rowKey changes.
            if (auto s = section(kind.kind, kindTitle(kind.kind, filter), kind.color, kind.icon, false, true,
                                 byKind.at(i), state))
                out.activeKinds.append(std::move(*s));
        }
    }

    // Unlike the other sections, this one is marked expired, which is also passed on to
    // filterCourses, and its cards do not open courses.
    if (!state.expiredCourses().isEmpty())
        out.expired = section(QStringLiteral("expired"), expiredTitle(), kExpiredColor, QStringLiteral("clock"), true,
                              false, state.expiredCourses(), state);
    return out;
}

} // namespace varnelo
