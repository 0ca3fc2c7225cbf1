#pragma once
// What the course list's main area holds for a state: which view fills it, and the course
// sections with their titles, colours and filtered courses. Rebuilt on every redraw; the
// screen draws the result and keeps nothing of its own.

#include "models/CourseModel.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace varnelo {

class CourseListState;

// The course list's forms, as the screen compares them: CourseListViews.MainView.Sections.
namespace CourseListViews {
Q_NAMESPACE
QML_ELEMENT
// Values by their enum's name only: both enums have a Loading, an Empty and an Error.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// What fills the main area.
enum class MainView { Loading, Error, Sections, Empty };
Q_ENUM_NS(MainView)

// The recently viewed section: its loading box, its courses, its "nothing yet" box, or its
// failure box.
enum class RecentForm { Loading, Courses, Empty, Error };
Q_ENUM_NS(RecentForm)

} // namespace CourseListViews

using CourseListViews::MainView;
using CourseListViews::RecentForm;

struct CourseSection
{
    // Names the section across redraws: "recent", "expired" or the kind of its courses.
    QString id;
    QString title;
    QColor color;
    QString icon;
    bool expired = false;      // cards marked expired, not tappable
    bool opensCourses = false; // a card tap opens the course
    QList<CourseModel> courses;
    // The row is replaced (with its transition) when this changes.
    QString rowKey;
};

struct CourseSections
{
    RecentForm recentForm = RecentForm::Loading;
    QString recentHeader; // for the box forms
    // The recent courses left after search and filter; none when nothing is left.
    std::optional<CourseSection> recent;

    bool showActive = false; // the header shows whenever there are active courses
    QString activeHeader;
    QColor activeHeaderColor;
    QList<CourseSection> activeKinds; // the kinds with courses left, in table order

    std::optional<CourseSection> expired;
};

class CourseSectionsBuilder
{
public:
    // Once a course is held, the sections stay through later loading phases and errors.
    static MainView mainView(const CourseListState &state);
    static RecentForm recentForm(const CourseListState &state);
    // The search text without surrounding blanks; none when that leaves nothing.
    static std::optional<QString> effectiveQuery(const QString &searchQuery);

    static QString recentTitle(const QString &filter);
    static QString activeHeader(const QString &filter);
    static QString kindTitle(const QString &kind, const QString &filter);
    static QString expiredTitle();

    static CourseSections build(const CourseListState &state);
};

} // namespace varnelo
