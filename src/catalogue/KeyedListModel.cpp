/*
 * Brings a list of QVariantMap rows to a wanted list by removing, inserting, moving and updating
 * rows instead of resetting the model. The value under the key role identifies a row. update first
 * drops repeated keys, then removes the rows that are gone, then settles each index from the
 * front. m_rows and m_keys run in parallel, so each structural change is made to both between the
 * same begin and end calls.
 */
#include "catalogue/KeyedListModel.h"

#include <QSet>

namespace varnelo {

KeyedListModel::KeyedListModel(QByteArray keyRole, QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_keyRole(QString::fromUtf8(keyRole))
    , m_roles(std::move(roles))
{
    // The names are held a second time as QString, at the same indexes, because the row maps are
    // looked up by QString on every data call.
    for (const QByteArray &role : m_roles)
        m_roleKeys.append(QString::fromUtf8(role));
}

int KeyedListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    // Role number i is Qt::UserRole + i, as roleNames hands them out. A built-in role such as
    // Qt::DisplayRole, which is 0, gives -256 and is turned away.
    const int r = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || r < 0 || r >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(m_roleKeys.at(r));
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}

// A row lacking the key role gets an empty key, so of several such rows update keeps only the
// first.
QString KeyedListModel::keyOf(const QVariantMap &row) const { return row.value(m_keyRole).toString(); }

void KeyedListModel::setRow(int index, const QVariantMap &row)
{
    QVariantMap &old = m_rows[index];
    // Most rows a keystroke keeps are the same as before.
    if (old == row)
        return;
    QList<int> changed;
    for (int i = 0; i < m_roleKeys.size(); ++i) {
        const QString &role = m_roleKeys.at(i);
        if (old.value(role) != row.value(role))
            changed.append(Qt::UserRole + i);
    }
    // Stored before the signal, because views read data() while handling it. A difference outside
    // the named roles is stored without a signal.
    old = row;
    if (!changed.isEmpty())
        Q_EMIT dataChanged(this->index(index), this->index(index), changed);
}

void KeyedListModel::update(const QList<QVariantMap> &rows)
{
    QList<QVariantMap> wanted;
    QStringList wantedKeys;
    QSet<QString> keys;
    wanted.reserve(rows.size());
    wantedKeys.reserve(rows.size());
    keys.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        QString key = keyOf(row);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        wantedKeys.append(std::move(key));
        wanted.append(row);
    }
    const int before = count();

    // Rows that are gone leave in runs, one notice per run: a search can drop a thousand.
    for (int last = count() - 1; last >= 0;) {
        if (keys.contains(m_keys.at(last))) {
            --last;
            continue;
        }
        // Going from the back keeps the indexes still to visit valid. With A B C D and only A and
        // D wanted, D stays, then rows 1 to 2 leave in one notice and the walk goes on at 0.
        int first = last;
        while (first > 0 && !keys.contains(m_keys.at(first - 1)))
            --first;
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        m_keys.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Every row left is wanted: place each at its index, in order. New rows come in runs, one
    // notice per run, as the gone ones left.
    const QSet<QString> present(m_keys.cbegin(), m_keys.cend());
    // Rows before i already match wanted. From A B to B X A: B moves from 1 to 0, X is inserted at
    // 1, and A is then in place at 2.
    for (int i = 0; i < wanted.size();) {
        const QString &key = wantedKeys.at(i);
        if (!present.contains(key)) {
            int end = i + 1;
            while (end < wanted.size() && !present.contains(wantedKeys.at(end)))
                ++end;
            beginInsertRows({}, i, end - 1);
            // Opening the whole gap at once shifts the rows behind it a single time.
            m_rows.insert(i, end - i, QVariantMap());
            m_keys.insert(i, end - i, QString());
            for (int j = i; j < end; ++j) {
                m_rows[j] = wanted.at(j);
                m_keys[j] = wantedKeys.at(j);
            }
            endInsertRows();
            i = end;
            continue;
        }
        int at = i;
        // Cannot run off the end: the key is present, and the rows before i hold other keys, so it
        // lies at i or later.
        while (m_keys.at(at) != key)
            ++at;
        if (at != i) {
            // The row moves towards the front, so the destination is plain i, without the extra
            // one a move towards the back needs.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            m_keys.move(at, i);
            endMoveRows();
        }
        setRow(i, wanted.at(i));
        ++i;
    }
    // Compared over the whole update, so replacing two rows by two others emits no countChanged.
    if (count() != before)
        Q_EMIT countChanged();
}

} // namespace varnelo
