#pragma once
// The lesson screen's data: the course's lessons out of the student's record (through the
// logged-in student's lesson cache) and the course's last-play record from the server. Once the
// screen is gone, results that arrive change nothing.

#include "core/Json.h"
#include "models/LessonModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace varnelo {

class AppManager;
class LastPlayAPI;
class LessonCache;
class SecureStorageService;

class LessonLoader : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        AppManager &appManager;
        SecureStorageService &secureStorage;
        LastPlayAPI &lastPlayApi;
        LessonCache &lessonCache;
    };

    LessonLoader(QString courseId, Dependencies deps, QObject *parent = nullptr);

    // Fills lessons, isLoading and errorMessage; the record is read at once, nothing waits.
    void loadLessonsWithoutCache();
    // Fetches the course's last-play record and keeps its enriched copy in lastPlayData.
    QCoro::Task<> loadCourseLastPlayData();
    // The screen is gone.
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

    const QString &courseId() const { return m_courseId; }
    const QList<LessonModel> &lessons() const { return m_lessons; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<Json> &lastPlayData() const { return m_lastPlayData; }

Q_SIGNALS:
    void lessonsChanged(); // lessons, isLoading or errorMessage
    void lastPlayDataChanged();

private:
    QString m_courseId;
    Dependencies m_deps;
    QList<LessonModel> m_lessons;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    std::optional<Json> m_lastPlayData;
    bool m_disposed = false;
};

} // namespace varnelo
