// The base of the list models the course list draws from: a new list is brought in place, so rows
// that stay keep their identity (and a view its delegates), and only changed values signal.

#include "catalogue/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace varnelo;

namespace {

// The defaulted comparison covers both fields, so b:2 and b:5 are unequal rows although they share
// the key b.
struct KeyValue
{
    QString key;
    QString value;
    bool operator==(const KeyValue &) const = default;
};

// The smallest model over the base: roles "key" and "value".
class KeyValueModel : public KeyedListModel
{
public:
    // An index that is invalid, belongs to another model or lies past the last row gives an empty
    // QVariant, so m_rows.at() is reached only with a row that exists.
    QVariant data(const QModelIndex &index, int role) const override
    {
        return checkIndex(index, CheckIndexOption::IndexIsValid) ? valueOf(m_rows.at(index.row()), role) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "key"}, {Qt::UserRole + 1, "value"}}; }
    // The rows live here and the base gets them by reference, with valueOf as its way to read a
    // role from a row type it does not know.
    void update(const QList<KeyValue> &rows) { updateRows(m_rows, rows, &valueOf); }

private:
    // Static, so that it can be passed to updateRows as a plain function. data() reads through it
    // too, which keeps the values a view sees and the values the base is given the same. Roles
    // other than the two above give an empty QVariant.
    static QVariant valueOf(const KeyValue &row, int role)
    {
        return role == Qt::UserRole ? row.key : role == Qt::UserRole + 1 ? row.value : QVariant();
    }
    QList<KeyValue> m_rows;
};

// Rows "a:1 b:2": key a with value 1, key b with value 2.
QList<KeyValue> rows(const QString &text)
{
    QList<KeyValue> out;
    // Skipping empty parts makes "" mean no rows. Without it the split would give one empty part,
    // and so one row with an empty key.
    for (const QString &row : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.append({row.section(QLatin1Char(':'), 0, 0), row.section(QLatin1Char(':'), 1, 1)});
    return out;
}

// The reverse of rows(), read through the model's public calls and not from m_rows, so a
// comparison covers what a view would be shown.
QString textOf(const KeyedListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), Qt::UserRole).toString() + QLatin1Char(':')
                   + model.data(model.index(i), Qt::UserRole + 1).toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestKeyedListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newListIsBroughtInPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shown");       // the model afterwards
        QTest::addColumn<QStringList>("changed"); // keys whose values changed in place
        QTest::addColumn<int>("notices");         // insert and remove notices: one per run of rows
        QTest::newRow("same") << "a:1 b:2 c:3"
                              << "a:1 b:2 c:3"
                              << "a:1 b:2 c:3" << QStringList{} << 0;
        QTest::newRow("value changes") << "a:1 b:2"
                                       << "a:1 b:5"
                                       << "a:1 b:5" << QStringList{"b"} << 0;
        QTest::newRow("rows before go") << "a:1 b:2 c:3"
                                        << "c:3"
                                        << "c:3" << QStringList{} << 1;
        // x comes before a, and b between a and c: two separate runs, so two insert notices. c
        // stays and goes from 3 to 4, so it alone signals a change.
        QTest::newRow("rows come between") << "a:1 c:3"
                                           << "x:0 a:1 b:2 c:4"
                                           << "x:0 a:1 b:2 c:4" << QStringList{"c"} << 2;
        // Every key stays, so nothing may be inserted or removed; taking rows out and putting them
        // back would show up as notices. Only a has a new value.
        QTest::newRow("reversed") << "a:1 b:2 c:3"
                                  << "c:3 b:2 a:9"
                                  << "c:3 b:2 a:9" << QStringList{"a"} << 0;
        QTest::newRow("all new") << "a:1 b:2"
                                 << "c:3 d:4"
                                 << "c:3 d:4" << QStringList{} << 2;
        QTest::newRow("emptied") << "a:1"
                                 << ""
                                 << "" << QStringList{} << 1;
        // The second a is dropped with its value 3 and does not overwrite the first. What is left,
        // a and b, goes in as one run.
        QTest::newRow("a key twice keeps the first") << ""
                                                     << "a:1 b:2 a:3"
                                                     << "a:1 b:2" << QStringList{} << 1;
        // Two runs go (a b, then d e) and two come (x y, then z), which makes 4 notices. c and f
        // stay with their values, so no change is signalled.
        QTest::newRow("runs come and go") << "a:1 b:2 c:3 d:4 e:5 f:6"
                                          << "x:0 y:0 c:3 f:6 z:0"
                                          << "x:0 y:0 c:3 f:6 z:0" << QStringList{} << 4;
    }
    void newListIsBroughtInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, shown);
        QFETCH(QStringList, changed);
        QFETCH(int, notices);
        KeyValueModel model;
        // Attached before the first update, so it checks the model's signals and row counts during
        // both the filling and the change.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.update(rows(before));
        QList<std::pair<QString, QPersistentModelIndex>> held;
        for (int i = 0; i < model.rowCount(); ++i)
            held.append({model.data(model.index(i), Qt::UserRole).toString(), QPersistentModelIndex(model.index(i))});
        // The spies start after the first update; otherwise the notices for filling the model
        // would be counted with those for the change.
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        model.update(rows(after));
        QCOMPARE(textOf(model), shown);
        QCOMPARE(model.count(), model.rowCount());
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count() + removed.count(), notices);
        // A row that stays is the same row: its index followed it to its new place.
        for (const auto &[key, index] : held) {
            // The colon ties the match to a key and not to a value. It holds as long as no key
            // ends with another key, as with the single letters used here.
            QCOMPARE(index.isValid(), shown.contains(key + QLatin1Char(':')));
            if (index.isValid())
                QCOMPARE(index.data(Qt::UserRole).toString(), key);
        }
        QStringList changedKeys;
        for (const QList<QVariant> &signal : dataChanged) {
            // The spy stored a plain index that is only read now, after the update. It names the
            // right key only if the row was already at its final place when it signalled, as a
            // must be at row 2 in "reversed".
            const QModelIndex index = signal.at(0).value<QModelIndex>();
            // The key is what identifies a staying row, so the value role is the only one that may
            // be named as changed.
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{Qt::UserRole + 1});
            changedKeys << index.data(Qt::UserRole).toString();
        }
        QCOMPARE(changedKeys, changed);
    }
};

// The generated moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestKeyedListModel)
#include "tst_keyed_list_model.moc"
