#pragma once
// Everything the course list screen shows. The setters only store: the logic asks for a
// redraw once a change is complete, and the redraw is the one `changed` signal that every
// property notifies with, so the screen never sees half of a change.

#include "models/CourseModel.h"
#include "models/UserData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace varnelo {

class CourseListState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the course list's logic object")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(bool isLastPlayLoading READ isLastPlayLoading NOTIFY changed)
    Q_PROPERTY(bool hasLastPlayData READ hasLastPlayData NOTIFY changed)
    Q_PROPERTY(bool hasLastPlayError READ hasLastPlayError NOTIFY changed)
    Q_PROPERTY(QString selectedFilter READ selectedFilter NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(bool hasAnyCourses READ hasAnyCourses NOTIFY changed)
    Q_PROPERTY(QStringList availableFilters READ getAvailableFilters NOTIFY changed)
    Q_PROPERTY(QVariantList activeCourses READ activeCourseMaps NOTIFY changed)
    Q_PROPERTY(QVariantList expiredCourses READ expiredCourseMaps NOTIFY changed)
    Q_PROPERTY(QVariantList recentCourses READ recentCourseMaps NOTIFY changed)
    Q_PROPERTY(bool hasUserData READ hasUserData NOTIFY changed)
    Q_PROPERTY(QString userFullName READ userFullName NOTIFY changed)
    Q_PROPERTY(QString userFirstName READ userFirstName NOTIFY changed)
    Q_PROPERTY(QString userLastName READ userLastName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QString studentId READ studentId NOTIFY changed)

public:
    explicit CourseListState(QObject *parent = nullptr);

    // ---- fields ----
    const std::optional<UserData> &userData() const { return m_userData; }
    const QList<CourseModel> &activeCourses() const { return m_activeCourses; }
    const QList<CourseModel> &expiredCourses() const { return m_expiredCourses; }
    const QList<CourseModel> &recentCourses() const { return m_recentCourses; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QString &loadingMessage() const { return m_loadingMessage; }
    bool isLastPlayLoading() const { return m_isLastPlayLoading; }
    bool hasLastPlayData() const { return m_hasLastPlayData; }
    const std::optional<QString> &lastPlayError() const { return m_lastPlayError; }
    const QString &selectedFilter() const { return m_selectedFilter; }
    const QString &searchQuery() const { return m_searchQuery; }

    // ---- setters (none of them redraws) ----
    void setUserData(std::optional<UserData> userData) { m_userData = std::move(userData); }
    // Replaces the three lists together and ends loading.
    void updateCourses(QList<CourseModel> active, QList<CourseModel> expired, QList<CourseModel> recent);
    void setLoading(bool loading, const QString &message);
    // Also ends loading.
    void setError(std::optional<QString> message);
    void setLastPlayLoading();
    // Also ends the recent-course loading and clears its error.
    void setLastPlayDataAvailable(bool available);
    // Also ends the recent-course loading.
    void setLastPlayError(const QString &message);
    void setSelectedFilter(const QString &filter) { m_selectedFilter = filter; }
    void setSearchQuery(const QString &query) { m_searchQuery = query; }

    // ---- derived ----
    bool hasAnyCourses() const;
    // "ทั้งหมด", then every other chip label some course of the three lists matches, in the
    // fixed label order.
    const QStringList &getAvailableFilters() const { return m_availableFilters; }

    // ---- for the screen's bindings ----
    bool hasError() const { return m_errorMessage.has_value(); }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasLastPlayError() const { return m_lastPlayError.has_value(); }
    // The course fields a view reads, without the lessons and the raw record.
    QVariantList activeCourseMaps() const { return courseMaps(m_activeCourses); }
    QVariantList expiredCourseMaps() const { return courseMaps(m_expiredCourses); }
    QVariantList recentCourseMaps() const { return courseMaps(m_recentCourses); }
    bool hasUserData() const { return m_userData.has_value(); }
    QString userFullName() const { return m_userData ? m_userData->fullName() : QString(); }
    QString userFirstName() const { return m_userData ? m_userData->firstName : QString(); }
    QString userLastName() const { return m_userData ? m_userData->lastName : QString(); }
    QString userEmail() const { return m_userData ? m_userData->email : QString(); }
    QString studentId() const { return m_userData ? m_userData->studentId : QString(); }

    static QVariantMap courseMap(const CourseModel &course);

Q_SIGNALS:
    // The redraw request: every property may have changed.
    void changed();

private:
    static QVariantList courseMaps(const QList<CourseModel> &courses);
    QStringList findAvailableFilters() const;

    std::optional<UserData> m_userData;
    QList<CourseModel> m_activeCourses;
    QList<CourseModel> m_expiredCourses;
    QList<CourseModel> m_recentCourses;
    // Found again only when the courses change: every keystroke of a search redraws the chips.
    QStringList m_availableFilters;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    QString m_loadingMessage = QStringLiteral("กำลังโหลด...");
    bool m_isLastPlayLoading = true;
    bool m_hasLastPlayData = false;
    std::optional<QString> m_lastPlayError;
    QString m_selectedFilter;
    QString m_searchQuery;
};

} // namespace varnelo
