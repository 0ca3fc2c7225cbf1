/*
 * Offers the filter chips to QML as list rows, with the label as the key. update compares old and
 * new chips through valueOf, the same function data answers with, so change notices match what a
 * view reads.
 */
#include "catalogue/FilterChipModel.h"

namespace varnelo {

QVariant FilterChipModel::valueOf(const FilterChip &chip, int role)
{
    switch (Role(role)) {
    case LabelRole:
        return chip.key;
    case SelectedRole:
        return chip.selected;
    case FillColorRole:
        return chip.fillColor;
    case BorderColorRole:
        return chip.borderColor;
    case TextColorRole:
        return chip.textColor;
    case BoldRole:
        return chip.bold;
    }
    return {};
}

QVariant FilterChipModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return valueOf(m_chips.at(index.row()), role);
}

QHash<int, QByteArray> FilterChipModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {LabelRole, "label"},         {SelectedRole, "selected"},
        {FillColorRole, "fillColor"}, {BorderColorRole, "borderColor"},
        {TextColorRole, "textColor"}, {BoldRole, "bold"},
    };
    return names;
}

// Selecting another chip keeps every label, so no row is inserted or removed; only the roles that
// differ, such as selected, are announced.
void FilterChipModel::update(const QList<FilterChip> &chips) { updateRows(m_chips, chips, &valueOf); }

} // namespace varnelo
