#pragma once
// A model's rows as a view sees them: each row a map from role name to the value data() gives.

#include <QAbstractItemModel>
#include <QList>
#include <QVariantMap>

namespace varnelo::test {

inline QVariantMap modelRow(const QAbstractItemModel &model, int row)
{
    QVariantMap values;
    if (row < 0 || row >= model.rowCount())
        return values;
    const QModelIndex index = model.index(row, 0);
    const QHash<int, QByteArray> roles = model.roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        values.insert(QString::fromUtf8(it.value()), model.data(index, it.key()));
    return values;
}

inline QList<QVariantMap> modelRows(const QAbstractItemModel &model)
{
    QList<QVariantMap> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(modelRow(model, row));
    return rows;
}

} // namespace varnelo::test
