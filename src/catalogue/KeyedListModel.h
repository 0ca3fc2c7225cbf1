#pragma once
// A list model whose rows are maps (role name → value) with a key. A new list is brought in
// place: rows whose key is gone are removed, new ones inserted, kept ones moved to their new
// place and updated where their values differ. A view keeps the delegate of a kept row, and
// with it its scroll, focus and animations.

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled by a screen's logic object")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // keyRole names the row's identity; it must be one of roles.
    KeyedListModel(QByteArray keyRole, QByteArrayList roles, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // Rows with the same key as one before them are dropped: a key names one row.
    void update(const QList<QVariantMap> &rows);

Q_SIGNALS:
    void countChanged();

private:
    QString keyOf(const QVariantMap &row) const;
    void setRow(int index, const QVariantMap &row);

    QString m_keyRole;
    QByteArrayList m_roles;
    // The role names as the rows' map keys, made once: a search updates a thousand rows.
    QStringList m_roleKeys;
    QList<QVariantMap> m_rows;
    // The rows' keys, in the rows' order: a keystroke compares a thousand of them.
    QStringList m_keys;
};

} // namespace varnelo
