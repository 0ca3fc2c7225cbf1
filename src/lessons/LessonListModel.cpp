/*
 * Holds the lesson rows and, for each opened lesson, a child model of its chapter cards. Open
 * lessons are remembered by id, so they stay open when the list is replaced, while card models are
 * kept by row and must match the lessons in number. Toggling, the screen's inputs and recreation
 * change the set of open ids, and cards are made from it. A card model is a snapshot of the
 * record, the clock and the selection; only its selection is updated afterwards. Old card models
 * go through deleteLater, since QML may still be using them.
 */
#include "lessons/LessonListModel.h"

#include "lessons/LessonDocuments.h"
#include "lessons/LessonListFormat.h"

#include <QVariantList>
#include <QVariantMap>

namespace varnelo {

// ---- chapter cards ----

ChapterListModel::ChapterListModel(const LessonModel &lesson, const Json *lastPlayData, const QDateTime &now,
                                   const std::optional<QString> &selectedChapterId, QObject *parent)
    : QAbstractListModel(parent)
{
    m_cards.reserve(lesson.chapters.size());
    for (const ChapterModel &chapter : lesson.chapters)
        m_cards.append(Card{chapter, LessonListFormat::chapterResumeData(lastPlayData, chapter.id, now),
                            selectedChapterId && *selectedChapterId == chapter.id});
}

// The list is flat: a valid parent is a card, and cards have no children.
int ChapterListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant ChapterListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign and nested indexes, so the row is in range for the access below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card &card = m_cards[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return card.chapter.name;
    case ChapterIdRole:
        return card.chapter.id;
    case DurationRole:
        return LessonListFormat::formatDuration(card.chapter.videoLength.value_or(0));
    case SelectedRole:
        return card.selected;
    case HasResumeRole:
        return card.resume.has_value();
    case LastViewTimeRole:
        return card.resume ? json::textOf(*card.resume, "last_view_time") : QString();
    case HasVideoRole:
        return card.chapter.hasVideo();
    case AccessibleNameRole:
        return LessonListFormat::chapterAccessibleName(card.chapter, card.resume);
    }
    return {};
}

QHash<int, QByteArray> ChapterListModel::roleNames() const
{
    return {{ChapterIdRole, "chapterId"}, {NameRole, "name"},
            {DurationRole, "duration"},   {SelectedRole, "selected"},
            {HasResumeRole, "hasResume"}, {LastViewTimeRole, "lastViewTime"},
            {HasVideoRole, "hasVideo"},   {AccessibleNameRole, "accessibleName"}};
}

std::optional<Json> ChapterListModel::resumeData(int row) const
{
    if (row < 0 || row >= m_cards.size())
        return std::nullopt;
    return m_cards[row].resume;
}

void ChapterListModel::setSelectedChapterId(const std::optional<QString> &chapterId)
{
    // Only cards whose flag flips are signalled. With three different chapters, moving the choice
    // from row 0 to row 2 emits for those two and leaves row 1 alone.
    for (int row = 0; row < m_cards.size(); ++row) {
        const bool selected = chapterId && *chapterId == m_cards[row].chapter.id;
        if (m_cards[row].selected == selected)
            continue;
        m_cards[row].selected = selected;
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i, {SelectedRole});
    }
}

// ---- lesson cards ----

LessonListModel::LessonListModel(std::function<QDateTime()> now, QObject *parent)
    : QAbstractListModel(parent)
    , m_now(std::move(now))
{ }

int LessonListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lessons.size()); }

QVariant LessonListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const LessonModel &lesson = m_lessons[row];
    // Null stands for no record, which the format functions accept.
    const Json *lastPlay = m_lastPlayData ? &*m_lastPlayData : nullptr;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return lesson.name;
    case LessonIdRole:
        return lesson.id;
    case NumberRole:
        return row + 1;
    case NumberTextRole:
        return LessonListFormat::lessonNumberText(row);
    // Worked out on each read and not stored, so a new record only needs a change signal to show.
    case HasRecentRole:
        return LessonListFormat::lessonHasRecentChapter(lesson, lastPlay);
    case ExpandedRole:
        return m_expanded.contains(lesson.id);
    case PrintFileCodeRole:
        return lesson.printFileCode.value_or(QString());
    case TabletFileCodeRole:
        return lesson.tabletFileCode.value_or(QString());
    case HasDocumentsRole:
        return (lesson.printFileCode && !lesson.printFileCode->isEmpty())
               || (lesson.tabletFileCode && !lesson.tabletFileCode->isEmpty());
    case DocumentsRole: {
        QVariantList buttons;
        for (const DocumentButton &button : LessonDocuments::buttons(lesson))
            buttons.append(QVariantMap{{QStringLiteral("label"), button.label},
                                       {QStringLiteral("icon"), button.icon},
                                       {QStringLiteral("accessibleName"), button.accessibleName}});
        return buttons;
    }
    case ChapterCountRole:
        return lesson.chapterCount();
    case ChaptersRole:
        // value() gives a null pointer for a row whose cards were never made, and QPointer gives
        // null for a deleted model, so QML sees null in both cases.
        return QVariant::fromValue<QObject *>(m_cards.value(row).data());
    case AccessibleNameRole:
        return LessonListFormat::lessonAccessibleName(row, lesson,
                                                      LessonListFormat::lessonHasRecentChapter(lesson, lastPlay));
    }
    return {};
}

QHash<int, QByteArray> LessonListModel::roleNames() const
{
    return {{LessonIdRole, "lessonId"},
            {NumberRole, "number"},
            {NumberTextRole, "numberText"},
            {NameRole, "name"},
            {HasRecentRole, "hasRecent"},
            {ExpandedRole, "expanded"},
            {PrintFileCodeRole, "printFileCode"},
            {TabletFileCodeRole, "tabletFileCode"},
            {HasDocumentsRole, "hasDocuments"},
            {DocumentsRole, "documents"},
            {ChapterCountRole, "chapterCount"},
            {ChaptersRole, "chapters"},
            {AccessibleNameRole, "accessibleName"}};
}

void LessonListModel::setLessons(const QList<LessonModel> &lessons)
{
    // Lessons and cards are swapped inside one reset, so no view reads a new lesson beside the
    // cards of an old one.
    beginResetModel();
    for (const QPointer<ChapterListModel> &cards : std::as_const(m_cards))
        if (cards)
            cards->deleteLater();
    m_lessons = lessons;
    m_cards = QList<QPointer<ChapterListModel>>(m_lessons.size());
    // Ids of open lessons outlive the old list: a lesson that moved from row 0 to row 3 gets its
    // cards at row 3. An id opened before its lesson was in the list gets its cards here too.
    for (int row = 0; row < m_lessons.size(); ++row)
        if (m_expanded.contains(m_lessons[row].id))
            makeCards(row);
    endResetModel();
}

void LessonListModel::setLastPlayData(const std::optional<Json> &lastPlayData)
{
    m_lastPlayData = lastPlayData;
    // An empty list has no first or last index to signal.
    if (!m_lessons.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lessons.size()) - 1), {HasRecentRole, AccessibleNameRole});
}

void LessonListModel::setScreenInputs(const std::optional<QString> &expandedLessonId,
                                      const std::optional<ChapterRef> &selected)
{
    // Compared before the members are overwritten. Handing in the same values again must not
    // reopen a lesson the student has closed.
    const bool newExpandedLesson = expandedLessonId != m_expandedLessonId;
    const bool newSelection = selected != m_selected;
    m_expandedLessonId = expandedLessonId;
    m_selected = selected;
    // Existing cards are updated here because open() does nothing for a lesson that is already
    // open. Cards made below pick up the new selection from the member.
    if (newSelection) {
        const std::optional<QString> chapterId = selectedChapterId();
        for (const QPointer<ChapterListModel> &cards : std::as_const(m_cards))
            if (cards)
                cards->setSelectedChapterId(chapterId);
    }
    if (newExpandedLesson && expandedLessonId)
        open(*expandedLessonId);
    // The selection is a pair of positions resolved against the present lessons, so it opens a
    // lesson only when the list is already set.
    if (newSelection && selected)
        if (const std::optional<QString> lessonId = lessonOfSelected())
            open(*lessonId);
}

void LessonListModel::recreate()
{
    m_expanded.clear();
    for (QPointer<ChapterListModel> &cards : m_cards) {
        if (cards)
            cards->deleteLater();
        // Cleared at once, since the old model lives until the event loop deletes it. Lessons that
        // stay closed then report null cards.
        cards = nullptr;
    }
    // The set is refilled from the screen's inputs alone, so lessons opened by hand close. If both
    // inputs name the same lesson, it is held once.
    if (m_expandedLessonId)
        m_expanded.insert(*m_expandedLessonId);
    if (const std::optional<QString> lessonId = lessonOfSelected())
        m_expanded.insert(*lessonId);
    for (int row = 0; row < m_lessons.size(); ++row)
        if (m_expanded.contains(m_lessons[row].id))
            makeCards(row);
    // The number of rows is unchanged, so a data change is enough and delegates survive, unlike
    // with a reset.
    if (!m_lessons.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lessons.size()) - 1), {ExpandedRole, ChaptersRole});
    Q_EMIT expandedLessonIdsChanged();
}

void LessonListModel::toggle(int row)
{
    if (row < 0 || row >= m_lessons.size())
        return;
    const QString id = m_lessons[row].id;
    // Opening goes through open(), which makes fresh cards with the current record and time.
    if (!m_expanded.contains(id)) {
        open(id);
        return;
    }
    // The cards stay until the lesson is opened again, so the closing can be animated.
    m_expanded.remove(id);
    Q_EMIT dataChanged(index(row), index(row), {ExpandedRole});
    Q_EMIT expandedLessonIdsChanged();
}

bool LessonListModel::isExpanded(int row) const
{
    return row >= 0 && row < m_lessons.size() && m_expanded.contains(m_lessons[row].id);
}

QStringList LessonListModel::expandedLessonIds() const
{
    // Walks the lessons because the set has no order; open ids without a lesson in the list are
    // left out.
    QStringList ids;
    for (const LessonModel &lesson : m_lessons)
        if (m_expanded.contains(lesson.id))
            ids.append(lesson.id);
    return ids;
}

ChapterListModel *LessonListModel::chapters(int row) const { return m_cards.value(row).data(); }

void LessonListModel::open(const QString &lessonId)
{
    // Returning early keeps the cards of an open lesson and sends no signals.
    if (m_expanded.contains(lessonId))
        return;
    // Set and cards are both changed before the signals, so a view reading back at once sees the
    // new state.
    m_expanded.insert(lessonId);
    // The loop does not stop at a match, so rows sharing an id all get cards. With no match the id
    // still stays open for a later list.
    for (int row = 0; row < m_lessons.size(); ++row) {
        if (m_lessons[row].id != lessonId)
            continue;
        makeCards(row);
        Q_EMIT dataChanged(index(row), index(row), {ExpandedRole, ChaptersRole});
    }
    Q_EMIT expandedLessonIdsChanged();
}

void LessonListModel::makeCards(int row)
{
    const Json *lastPlay = m_lastPlayData ? &*m_lastPlayData : nullptr;
    if (ChapterListModel *old = m_cards[row])
        old->deleteLater();
    // This model is the parent, so cards still present are destroyed with it.
    m_cards[row] = new ChapterListModel(m_lessons[row], lastPlay, m_now(), selectedChapterId(), this);
}

std::optional<QString> LessonListModel::selectedChapterId() const
{
    // The positions may no longer fit after the list was replaced: lesson position 2 in a list of
    // two lessons yields no chapter.
    if (!m_selected || m_selected->lesson < 0 || m_selected->lesson >= m_lessons.size())
        return std::nullopt;
    const LessonModel &lesson = m_lessons[m_selected->lesson];
    if (m_selected->chapter < 0 || m_selected->chapter >= lesson.chapterCount())
        return std::nullopt;
    return lesson.chapters[m_selected->chapter].id;
}

std::optional<QString> LessonListModel::lessonOfSelected() const
{
    const std::optional<QString> chapterId = selectedChapterId();
    // Looks the chapter up by id, so if two lessons hold it, the first in the list is opened,
    // whichever position was chosen.
    return chapterId ? LessonListFormat::findLessonIdByChapter(m_lessons, *chapterId) : std::nullopt;
}

} // namespace varnelo
