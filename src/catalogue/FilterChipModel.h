#pragma once
// The course list's filter chips, one per label, in the order the filters come.

#include "catalogue/KeyedListModel.h"

#include <QColor>
#include <QString>

namespace varnelo {

struct FilterChip
{
    QString key; // the label: a chip is its label
    bool selected = false;
    QColor fillColor;
    QColor borderColor;
    QColor textColor;
    bool bold = false;
    bool operator==(const FilterChip &) const = default;
};

// The base is named with its namespace: the QML type tools look it up by the name written here.
class FilterChipModel : public varnelo::KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the course list's filter chips")

public:
    enum Role {
        LabelRole = Qt::UserRole,
        SelectedRole,
        FillColorRole,
        BorderColorRole,
        TextColorRole,
        BoldRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<FilterChip> &chips() const { return m_chips; }
    void update(const QList<FilterChip> &chips);

    static QVariant valueOf(const FilterChip &chip, int role);

private:
    QList<FilterChip> m_chips;
};

} // namespace varnelo
