#pragma once
// The lesson list as QML draws it: one row per lesson card and, for each lesson the student
// opened, a model of its chapter cards. Rows change in place, so a card that did not change
// keeps its delegate.

#include "core/Json.h"
#include "lessons/LessonNavigation.h"
#include "models/LessonModel.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace varnelo {

// The chapter cards of one open lesson. Each card's resume data is worked out once, when the
// cards are made: a last-play record that arrives later changes the cards made after it only.
class ChapterListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson list when a lesson is opened")

public:
    enum Role {
        ChapterIdRole = Qt::UserRole + 1,
        NameRole,
        DurationRole,
        SelectedRole,
        HasResumeRole,
        LastViewTimeRole,
        HasVideoRole,
        AccessibleNameRole,
    };

    ChapterListModel(const LessonModel &lesson, const Json *lastPlayData, const QDateTime &now,
                     const std::optional<QString> &selectedChapterId, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The resume data the card holds; nothing when it has none.
    std::optional<Json> resumeData(int row) const;
    // A card is selected when its chapter has the chosen chapter's id.
    void setSelectedChapterId(const std::optional<QString> &chapterId);

private:
    struct Card
    {
        ChapterModel chapter;
        std::optional<Json> resume;
        bool selected = false;
    };
    QList<Card> m_cards;
};

class LessonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the lesson screen")

public:
    enum Role {
        LessonIdRole = Qt::UserRole + 1,
        NumberRole,     // 1, 2, 3 … by position
        NumberTextRole, // "บทที่ n"
        NameRole,
        HasRecentRole, // holds the chapter last watched ("เพิ่งดูล่าสุด")
        ExpandedRole,
        PrintFileCodeRole,
        TabletFileCodeRole,
        HasDocumentsRole,
        DocumentsRole, // the documents row's buttons: "label", "icon", "accessibleName", in order
        ChapterCountRole,
        ChaptersRole, // ChapterListModel of the cards; null until the lesson is first opened
        AccessibleNameRole,
    };

    // now: the time the chapter cards word "last watched … ago" against.
    explicit LessonListModel(std::function<QDateTime()> now, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLessons(const QList<LessonModel> &lessons);
    const QList<LessonModel> &lessons() const { return m_lessons; }
    // The lesson cards' badges follow the record; chapter cards already made keep theirs.
    void setLastPlayData(const std::optional<Json> &lastPlayData);

    // What the screen hands the list: the lesson it keeps open and the chosen chapter. A new
    // value of either opens its lesson; nothing here closes one.
    void setScreenInputs(const std::optional<QString> &expandedLessonId, const std::optional<ChapterRef> &selected);
    // The list made anew (the screen changed its arrangement): only the lessons the screen
    // names stay open, and the open lessons' chapter cards are made again.
    void recreate();

    // Opens a closed lesson, closes an open one.
    void toggle(int row);
    bool isExpanded(int row) const;
    QStringList expandedLessonIds() const; // in list order
    ChapterListModel *chapters(int row) const;

Q_SIGNALS:
    void expandedLessonIdsChanged();

private:
    void open(const QString &lessonId);
    void makeCards(int row);
    std::optional<QString> selectedChapterId() const;
    std::optional<QString> lessonOfSelected() const;

    std::function<QDateTime()> m_now;
    QList<LessonModel> m_lessons;
    std::optional<Json> m_lastPlayData;
    QSet<QString> m_expanded;
    // Per lesson row: its chapter cards, made when it was last opened.
    QList<QPointer<ChapterListModel>> m_cards;
    std::optional<QString> m_expandedLessonId;
    std::optional<ChapterRef> m_selected;
};

} // namespace varnelo
