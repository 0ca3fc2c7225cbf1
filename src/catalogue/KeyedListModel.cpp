#include "catalogue/KeyedListModel.h"

#include <QSet>

namespace varnelo {

KeyedListModel::KeyedListModel(QByteArray keyRole, QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_keyRole(QString::fromUtf8(keyRole))
    , m_roles(std::move(roles))
{
}

int KeyedListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    const int r = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || r < 0 || r >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromUtf8(m_roles.at(r)));
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}

QString KeyedListModel::keyOf(const QVariantMap &row) const { return row.value(m_keyRole).toString(); }

void KeyedListModel::setRow(int index, const QVariantMap &row)
{
    QList<int> changed;
    for (int i = 0; i < m_roles.size(); ++i) {
        const QString role = QString::fromUtf8(m_roles.at(i));
        if (m_rows.at(index).value(role) != row.value(role))
            changed.append(Qt::UserRole + i);
    }
    m_rows[index] = row;
    if (!changed.isEmpty())
        Q_EMIT dataChanged(this->index(index), this->index(index), changed);
}

void KeyedListModel::update(const QList<QVariantMap> &rows)
{
    QList<QVariantMap> wanted;
    QSet<QString> keys;
    for (const QVariantMap &row : rows) {
        if (!keys.contains(keyOf(row))) {
            keys.insert(keyOf(row));
            wanted.append(row);
        }
    }
    const int before = count();

    for (int i = count() - 1; i >= 0; --i) {
        if (!keys.contains(keyOf(m_rows.at(i)))) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Every row left is wanted: place each at its index, in order.
    for (int i = 0; i < wanted.size(); ++i) {
        const QString key = keyOf(wanted.at(i));
        int at = i;
        while (at < count() && keyOf(m_rows.at(at)) != key)
            ++at;
        if (at == count()) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        setRow(i, wanted.at(i));
    }
    if (count() != before)
        Q_EMIT countChanged();
}

} // namespace varnelo
