#pragma once
// The base of the course list's models: rows of a record type, each with a key. A new list is
// brought in place: rows whose key is gone are removed, new ones inserted, kept ones moved to
// their new place and updated where their values differ. A view keeps the delegate of a kept
// row, and with it its scroll, focus and animations. Each model names its roles and reads them
// straight from its records.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a course list model, filled by the screen's logic object")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    int count() const { return int(m_keys.size()); }
    // The rows' keys, in the rows' order.
    const QStringList &keys() const { return m_keys; }

Q_SIGNALS:
    void countChanged();

protected:
    // Brings rows to wanted in place. Row has `QString key` and operator==; valueOf(row, role)
    // is what data() gives, asked only of a row whose record changed, to tell the view which of
    // its roles did. Rows with the same key as one before them are dropped: a key names one row.
    template<class Row, class ValueOf> void updateRows(QList<Row> &rows, const QList<Row> &wanted, ValueOf valueOf);

private:
    QStringList m_keys;
};

template<class Row, class ValueOf>
void KeyedListModel::updateRows(QList<Row> &rows, const QList<Row> &wantedRows, ValueOf valueOf)
{
    QList<const Row *> wanted;
    QSet<QString> keys;
    wanted.reserve(wantedRows.size());
    keys.reserve(wantedRows.size());
    for (const Row &row : wantedRows) {
        if (keys.contains(row.key))
            continue;
        keys.insert(row.key);
        wanted.append(&row);
    }
    const int before = count();

    // Rows that are gone leave in runs, one notice per run: a search can drop a thousand.
    for (int last = count() - 1; last >= 0;) {
        if (keys.contains(m_keys.at(last))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keys.contains(m_keys.at(first - 1)))
            --first;
        beginRemoveRows({}, first, last);
        rows.remove(first, last - first + 1);
        m_keys.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Every row left is wanted: place each at its index, in order. New rows come in runs, one
    // notice per run, as the gone ones left.
    const QSet<QString> present(m_keys.cbegin(), m_keys.cend());
    const QList<int> roles = roleNames().keys();
    for (int i = 0; i < wanted.size();) {
        const QString &key = wanted.at(i)->key;
        if (!present.contains(key)) {
            int end = i + 1;
            while (end < wanted.size() && !present.contains(wanted.at(end)->key))
                ++end;
            beginInsertRows({}, i, end - 1);
            rows.insert(i, end - i, Row());
            m_keys.insert(i, end - i, QString());
            for (int j = i; j < end; ++j) {
                rows[j] = *wanted.at(j);
                m_keys[j] = wanted.at(j)->key;
            }
            endInsertRows();
            i = end;
            continue;
        }
        int at = i;
        while (m_keys.at(at) != key)
            ++at;
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            rows.move(at, i);
            m_keys.move(at, i);
            endMoveRows();
        }
        // Most rows a keystroke keeps are the same as before.
        Row &old = rows[i];
        const Row &row = *wanted.at(i);
        if (!(old == row)) {
            QList<int> changed;
            for (int role : roles)
                if (valueOf(old, role) != valueOf(row, role))
                    changed.append(role);
            old = row;
            if (!changed.isEmpty())
                Q_EMIT dataChanged(index(i), index(i), changed);
        }
        ++i;
    }
    if (count() != before)
        Q_EMIT countChanged();
}

} // namespace varnelo
