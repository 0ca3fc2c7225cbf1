#pragma once
// Sections of course cards as the course list draws them: per section its title, colour,
// icon, row key and the model of its cards. A section keeps its card model for as long as it
// is shown; both are brought to a new list in place (KeyedListModel).

#include "catalogue/KeyedListModel.h"

#include <QHash>

namespace varnelo {

class CourseSectionModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled by the course list's logic object")

public:
    struct Section
    {
        // Roles "id" (the section's identity), "title", "color", "icon", "expired", "rowKey".
        QVariantMap values;
        // Card rows, keyed by their "key".
        QList<QVariantMap> cards;
    };

    explicit CourseSectionModel(QObject *parent = nullptr);

    void updateSections(const QList<Section> &sections);
    // The cards of a shown section, by its id; nullptr when it is not shown.
    KeyedListModel *cardsOf(const QString &sectionId) const { return m_cards.value(sectionId); }
    // The roles of a card row.
    static QByteArrayList cardRoles();

private:
    QHash<QString, KeyedListModel *> m_cards;
};

} // namespace varnelo
