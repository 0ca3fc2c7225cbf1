/*
 * Looks up and stores lesson lists by course id.
 */
#include "lessons/LessonCache.h"

namespace varnelo {

const QList<LessonModel> *LessonCache::find(const QString &courseId) const
{
    // The result points into the hash, so a later insert or clear can invalidate it.
    const auto it = m_lessons.constFind(courseId);
    return it == m_lessons.constEnd() ? nullptr : &*it;
}

void LessonCache::insert(const QString &courseId, QList<LessonModel> lessons)
{
    if (!m_lessons.contains(courseId))
        m_lessons.insert(courseId, std::move(lessons));
}

} // namespace varnelo
