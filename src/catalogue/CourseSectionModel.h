#pragma once
// Sections of course cards as the course list draws them: per section its title, colour,
// icon, row key and the model of its cards. A section keeps its card model for as long as it
// is shown; both are brought to a new list in place.

#include "catalogue/CourseCardModel.h"
#include "catalogue/KeyedListModel.h"

#include <QColor>
#include <QHash>

namespace varnelo {

// The base is named with its namespace: the QML type tools look it up by the name written here.
class CourseSectionModel : public varnelo::KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled by the course list's logic object")

public:
    enum Role {
        IdRole = Qt::UserRole,
        TitleRole,
        ColorRole,
        IconRole,
        ExpiredRole,
        RowKeyRole,
        CardsRole,
    };
    Q_ENUM(Role)

    struct Section
    {
        QString key; // the section's identity: "recent", "expired" or the kind of its courses
        QString title;
        QColor color;
        QString icon;
        bool expired = false;
        // The row is replaced (with its transition) when this changes.
        QString rowKey;
        QList<CourseCard> cards;
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void updateSections(const QList<Section> &sections);
    // The cards of a shown section, by its id; nullptr when it is not shown.
    CourseCardModel *cardsOf(const QString &sectionId) const { return m_cards.value(sectionId); }

private:
    // A section as a row: its cards live in their own model, which the row names.
    struct Row
    {
        QString key;
        QString title;
        QColor color;
        QString icon;
        bool expired = false;
        QString rowKey;
        CourseCardModel *cards = nullptr;
        bool operator==(const Row &) const = default;
    };
    static QVariant valueOf(const Row &row, int role);

    QList<Row> m_rows;
    QHash<QString, CourseCardModel *> m_cards;
};

} // namespace varnelo
