/*
 * Holds the course list's data and flags, and turns courses into maps that QML can read. The
 * setters change fields without emitting changed, so bindings read the new values only after the
 * signal is emitted following the last setter. The chip labels come from all three course lists
 * and are cached, so they are worked out again where the lists are replaced.
 */
#include "catalogue/CourseListState.h"

#include "catalogue/CourseFilterLogic.h"

#include <QVariantMap>

namespace varnelo {

// Members initialise in declaration order: the three course lists are declared ahead of
// m_availableFilters, so they already exist, empty, when findAvailableFilters reads them. The
// result is the single "all" label.
CourseListState::CourseListState(QObject *parent)
    : QObject(parent)
    , m_availableFilters(findAvailableFilters())
    , m_selectedFilter(CourseFilterLogic::allLabel())
{ }

void CourseListState::updateCourses(QList<CourseModel> active, QList<CourseModel> expired, QList<CourseModel> recent)
{
    m_activeCourses = std::move(active);
    m_expiredCourses = std::move(expired);
    m_recentCourses = std::move(recent);
    // Has to follow the three moves, since it reads the member lists; any earlier it would give
    // the labels of the previous courses. The selected filter and an earlier error message are
    // left as they were.
    m_availableFilters = findAvailableFilters();
    m_isLoading = false;
}

void CourseListState::setLoading(bool loading, const QString &message)
{
    m_isLoading = loading;
    m_loadingMessage = message;
}

void CourseListState::setError(std::optional<QString> message)
{
    // An empty optional clears the error; loading ends in either case.
    m_errorMessage = std::move(message);
    m_isLoading = false;
}

// An earlier error or data flag stays set. CourseSectionsBuilder::recentForm tests loading first,
// so neither shows until a result arrives.
void CourseListState::setLastPlayLoading() { m_isLastPlayLoading = true; }

void CourseListState::setLastPlayDataAvailable(bool available)
{
    m_hasLastPlayData = available;
    m_isLastPlayLoading = false;
    m_lastPlayError.reset();
}

void CourseListState::setLastPlayError(const QString &message)
{
    m_lastPlayError = message;
    m_isLastPlayLoading = false;
}

bool CourseListState::hasAnyCourses() const
{
    return !m_activeCourses.isEmpty() || !m_expiredCourses.isEmpty() || !m_recentCourses.isEmpty();
}

QStringList CourseListState::findAvailableFilters() const
{
    if (!hasAnyCourses())
        return {CourseFilterLogic::allLabel()};
    QStringList names;
    for (const QList<CourseModel> *list : {&m_activeCourses, &m_expiredCourses, &m_recentCourses})
        for (const CourseModel &course : *list)
            names.append(course.name);
    return CourseFilterLogic::offeredChips(names);
}

QVariantMap CourseListState::courseMap(const CourseModel &course)
{
    // A course without an expiration date gets an invalid QVariant here, which QML reads as
    // undefined.
    return {
        {QStringLiteral("id"), course.id},
        {QStringLiteral("name"), course.name},
        {QStringLiteral("description"), course.description},
        {QStringLiteral("color"), course.color},
        {QStringLiteral("playLength"), course.playLength},
        {QStringLiteral("playLeft"), course.playLeft},
        {QStringLiteral("courseVdoLength"), course.courseVdoLength},
        {QStringLiteral("progressPercentage"), course.progressPercentage},
        {QStringLiteral("expirationDatetime"),
         course.expirationDatetime ? QVariant(*course.expirationDatetime) : QVariant()},
        {QStringLiteral("expirationDayLeft"), course.expirationDayLeft},
        {QStringLiteral("expirationAlready"), course.expirationAlready},
        {QStringLiteral("timesupAlready"), course.timesupAlready},
    };
}

QVariantList CourseListState::courseMaps(const QList<CourseModel> &courses)
{
    QVariantList list;
    list.reserve(courses.size());
    for (const CourseModel &course : courses)
        list.append(courseMap(course));
    return list;
}

} // namespace varnelo
