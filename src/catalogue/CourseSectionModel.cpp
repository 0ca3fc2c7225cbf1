/*
 * Presents course sections as list rows, each carrying a pointer to the model of its own cards.
 * updateSections fills the card models first and then hands the rows to the inherited updateRows.
 * A kept section keeps its pointer, so a change among its cards alone is announced by the card
 * model and leaves the outer row untouched.
 */
#include "catalogue/CourseSectionModel.h"

#include <QSet>

namespace varnelo {

QVariant CourseSectionModel::valueOf(const Row &row, int role)
{
    switch (Role(role)) {
    case IdRole:
        return row.key;
    case TitleRole:
        return row.title;
    case ColorRole:
        return row.color;
    case IconRole:
        return row.icon;
    case ExpiredRole:
        return row.expired;
    case RowKeyRole:
        return row.rowKey;
    case CardsRole:
        return QVariant::fromValue(row.cards);
    }
    return {};
}

QVariant CourseSectionModel::data(const QModelIndex &index, int role) const
{
    // updateRows keeps m_rows as long as the key list behind rowCount, so an index that passes
    // this check is also in range for m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return valueOf(m_rows.at(index.row()), role);
}

QHash<int, QByteArray> CourseSectionModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {IdRole, "id"},           {TitleRole, "title"},   {ColorRole, "color"}, {IconRole, "icon"},
        {ExpiredRole, "expired"}, {RowKeyRole, "rowKey"}, {CardsRole, "cards"},
    };
    return names;
}

void CourseSectionModel::updateSections(const QList<Section> &sections)
{
    QList<Row> rows;
    QSet<QString> shown;
    rows.reserve(sections.size());
    for (const Section &section : sections) {
        // A reference to the stored pointer: an unknown key is inserted as null, and the
        // assignment below then fills the hash entry itself.
        CourseCardModel *&cards = m_cards[section.key];
        if (!cards)
            cards = new CourseCardModel(this);
        cards->update(section.cards);
        rows.append(
            Row{section.key, section.title, section.color, section.icon, section.expired, section.rowKey, cards});
        shown.insert(section.key);
    }
    // Runs before the clean-up, so the rows naming a card model are removed before that model is
    // scheduled for deletion.
    updateRows(m_rows, rows, &valueOf);
    // A section that is gone takes its cards along, once its delegate has let go of them.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (shown.contains(it.key())) {
            ++it;
        } else {
            it.value()->deleteLater();
            it = m_cards.erase(it);
        }
    }
}

} // namespace varnelo
