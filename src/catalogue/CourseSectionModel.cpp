#include "catalogue/CourseSectionModel.h"

#include "catalogue/CourseCardFormat.h"

#include <QSet>

namespace varnelo {

CourseSectionModel::CourseSectionModel(QObject *parent)
    : KeyedListModel("id", {"id", "title", "color", "icon", "expired", "rowKey", "cards"}, parent)
{ }

QByteArrayList CourseSectionModel::cardRoles()
{
    static const QByteArrayList roles = [] {
        QByteArrayList names{"key", "tappable"};
        for (const QString &name : CourseCardInfo().toVariantMap().keys())
            names.append(name.toUtf8());
        return names;
    }();
    return roles;
}

void CourseSectionModel::updateSections(const QList<Section> &sections)
{
    QList<QVariantMap> rows;
    QSet<QString> shown;
    for (const Section &section : sections) {
        const QString id = section.values.value(QStringLiteral("id")).toString();
        KeyedListModel *&cards = m_cards[id];
        if (!cards)
            cards = new KeyedListModel("key", cardRoles(), this);
        cards->update(section.cards);
        QVariantMap row = section.values;
        row.insert(QStringLiteral("cards"), QVariant::fromValue(cards));
        rows.append(row);
        shown.insert(id);
    }
    update(rows);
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
