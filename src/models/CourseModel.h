#pragma once
// One course as the course list shows it, built from an entry of UserData::courses() or its
// map form.

#include "core/Json.h"

#include <QString>
#include <optional>

namespace varnelo {

class Clock;
struct CourseEntry;

struct CourseModel
{
    // The colour of a course whose record names none.
    static constexpr const char *kDefaultColor = "#e47502";

    QString id;
    QString name;
    QString description;
    QString color;
    SharedJson lessons;
    SharedJson rawData;
    qint64 playLength = 0;
    qint64 playLeft = 0;
    qint64 courseVdoLength = 0;
    QString progressPercentage = QStringLiteral("0.0");
    std::optional<QString> expirationDatetime;
    std::optional<QString> creationDatetime;
    qint64 expirationDayLeft = 0;
    bool expirationAlready = false;
    bool timesupAlready = false;

    // Throws std::invalid_argument (a type failure) for the entries the course list must reject.
    static CourseModel fromUserData(const Json &entry);
    // The same, taking the entry's lessons and raw data over instead of copying them.
    static CourseModel fromUserData(Json &&entry);
    // The same from a course of UserData::courses, sharing its lessons and data.
    static CourseModel fromUserData(const CourseEntry &entry);
    // "id" falls back to "unknown_" + the clock's milliseconds since 1970 when empty.
    Json toMap(const Clock &clock) const;
};

} // namespace varnelo
