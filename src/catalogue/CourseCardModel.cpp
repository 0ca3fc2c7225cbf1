/*
 * Presents a list of CourseCard values to a view as rows, with one role for each thing a card
 * shows. data() checks the index and leaves the lookup to the static valueOf(), and roleNames()
 * gives the names under which a delegate asks for those roles. New cards come in through update(),
 * which passes m_cards, the new list and valueOf() to the base class's updateRows(). A new role
 * therefore needs an enum entry, a case in valueOf() and a name in roleNames().
 */
#include "catalogue/CourseCardModel.h"

namespace varnelo {

QVariant CourseCardModel::valueOf(const CourseCard &card, int role)
{
    const CourseCardInfo &info = card.info;
    switch (Role(role)) {
    case KeyRole:
        return card.key;
    case TappableRole:
        return card.tappable;
    case IdRole:
        return info.id;
    case NameRole:
        return info.name;
    case ExpiredRole:
        return info.expired;
    case BadgeRole:
        return info.category.badge;
    case CategoryColorRole:
        return info.category.color;
    case UnlimitedTimeRole:
        return info.unlimitedTime;
    case HasProgressRole:
        return info.hasProgress;
    case LastViewTimeRole:
        return info.lastViewTime;
    case ShowLastPlayLineRole:
        return info.showLastPlayLine;
    case LessonTimeRole:
        return info.lessonTime;
    case StudyTimeRole:
        return info.studyTime;
    case TimeLeftRole:
        return info.timeLeft;
    case DaysLeftRole:
        return info.daysLeft;
    case ExpiryDateRole:
        return info.expiryDate;
    case ButtonTextRole:
        return info.button.text;
    case ButtonIconRole:
        return info.button.icon;
    case ButtonColorRole:
        return info.button.color;
    case ButtonEnabledRole:
        return info.button.enabled;
    }
    // A role outside the enum ends here with an invalid QVariant, for instance Qt::DisplayRole,
    // which lies below Qt::UserRole.
    return {};
}

QVariant CourseCardModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index, one from another model or a row past the end, so at() below gets a
    // row within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return valueOf(m_cards.at(index.row()), role);
}

QHash<int, QByteArray> CourseCardModel::roleNames() const
{
    // Built on the first call and shared by all instances; delegates bind to these texts, so a
    // renamed entry breaks them without a compile error.
    static const QHash<int, QByteArray> names{
        {KeyRole, "key"},
        {TappableRole, "tappable"},
        {IdRole, "id"},
        {NameRole, "name"},
        {ExpiredRole, "expired"},
        {BadgeRole, "badge"},
        {CategoryColorRole, "categoryColor"},
        {UnlimitedTimeRole, "unlimitedTime"},
        {HasProgressRole, "hasProgress"},
        {LastViewTimeRole, "lastViewTime"},
        {ShowLastPlayLineRole, "showLastPlayLine"},
        {LessonTimeRole, "lessonTime"},
        {StudyTimeRole, "studyTime"},
        {TimeLeftRole, "timeLeft"},
        {DaysLeftRole, "daysLeft"},
        {ExpiryDateRole, "expiryDate"},
        {ButtonTextRole, "buttonText"},
        {ButtonIconRole, "buttonIcon"},
        {ButtonColorRole, "buttonColor"},
        {ButtonEnabledRole, "buttonEnabled"},
    };
    return names;
}

void CourseCardModel::update(const QList<CourseCard> &cards) { updateRows(m_cards, cards, &valueOf); }

} // namespace varnelo
