#pragma once

#include "models/LessonModel.h"

#include <QHash>
#include <QList>
#include <QString>

namespace varnelo {

// The lessons of every course the logged-in student has opened. The first list built for a
// course stays while the student is logged in; the cache belongs to that student and is emptied
// at logout, so the next student never sees these lists.
class LessonCache
{
public:
    const QList<LessonModel> *find(const QString &courseId) const;
    // Keeps an entry that is already there.
    void insert(const QString &courseId, QList<LessonModel> lessons);
    void clear() { m_lessons.clear(); }

private:
    QHash<QString, QList<LessonModel>> m_lessons;
};

} // namespace varnelo
