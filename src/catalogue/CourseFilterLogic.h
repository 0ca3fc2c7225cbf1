#pragma once
// Every name-based rule of the course list. Courses carry no subject field, so the subject
// is read from the lower-case name with a plain "contains" test; where several rows could
// apply, the first in table order wins. The tables are separate on purpose: chips, section
// filters, card badges and section kinds share labels but not keywords or colours.

#include "models/CourseModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace varnelo {

struct CardCategory
{
    QString badge;
    QColor color;
    bool operator==(const CardCategory &) const = default;
};

// The group of the active courses a course is shown in.
struct CourseKind
{
    QString kind;
    QColor color;
    QString icon; // a picture name the screen maps to its icon
};

struct ChipStyle
{
    QColor background;
    QColor border;
    QColor text;
    bool bold = false;
};

class CourseFilterLogic
{
public:
    // "ทั้งหมด": no filter.
    static const QString &allLabel();
    // The chip labels in display order, "ทั้งหมด" first.
    static const QStringList &filterLabels();

    // The lower-case form the rules compare against.
    static QString lowerName(const QString &name) { return name.toLower(); }

    // The rule that narrows a section ("ทบทวน" also takes "review").
    static bool courseMatchesCategory(const QString &name, const QString &label);
    // The rule that decides whether a chip is offered ("ทบทวน" needs the Thai word).
    static bool courseOffersChip(const QString &name, const QString &label);
    // "ทั้งหมด", then each other label, in the fixed order, that one of the names offers.
    static QStringList offeredChips(const QStringList &courseNames);

    // Courses, in order, that pass the search (name or description) and the filter.
    // isExpired only marks the log lines; an empty or missing query lets every course pass.
    static QList<CourseModel> filterCourses(const QList<CourseModel> &courses, const QString &filter, bool isExpired,
                                            const std::optional<QString> &searchQuery);

    static QColor tagColor(const QString &label);
    static ChipStyle chipStyle(const QString &label, bool selected);
    // The filter after a chip is chosen: choosing the selected chip again un-selects it.
    static QString filterAfterChipTap(const QString &label, const QString &selectedFilter);

    // The card's badge: "หมดอายุ" for an expired card whatever its name, else the first
    // matching row, else "อื่นๆ".
    static CardCategory cardCategory(const QString &name, bool expired);

    static CourseKind courseKind(const QString &name);
    // The kinds in display order.
    static const QList<CourseKind> &courseKinds();
};

} // namespace varnelo
