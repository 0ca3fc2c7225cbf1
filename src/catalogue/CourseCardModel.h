#pragma once
// The cards of one course row, as the row's delegate draws them: a role per thing a card shows,
// read from its CourseCardInfo.

#include "catalogue/CourseCardFormat.h"
#include "catalogue/KeyedListModel.h"

namespace varnelo {

struct CourseCard
{
    // The card's identity in its row: the row's key and the course id. A card lives in its row,
    // so a row with another key holds new cards.
    QString key;
    bool tappable = false;
    CourseCardInfo info;
    bool operator==(const CourseCard &) const = default;
};

// The base is named with its namespace: the QML type tools look it up by the name written here.
class CourseCardModel : public varnelo::KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the cards of a course row")

public:
    enum Role {
        KeyRole = Qt::UserRole,
        TappableRole,
        IdRole,
        NameRole,
        ExpiredRole,
        BadgeRole,
        CategoryColorRole,
        UnlimitedTimeRole,
        HasProgressRole,
        LastViewTimeRole,
        ShowLastPlayLineRole,
        LessonTimeRole,
        StudyTimeRole,
        TimeLeftRole,
        DaysLeftRole,
        ExpiryDateRole,
        ButtonTextRole,
        ButtonIconRole,
        ButtonColorRole,
        ButtonEnabledRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CourseCard> &cards() const { return m_cards; }
    void update(const QList<CourseCard> &cards);

    static QVariant valueOf(const CourseCard &card, int role);

private:
    QList<CourseCard> m_cards;
};

} // namespace varnelo
