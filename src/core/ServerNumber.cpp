/*
 * Checks numbers against a NumberRange and passes them on, replaces them with the nearer bound or
 * drops them. The public functions differ in what input they accept and how they convert it, but
 * each ends in inRange, which makes the decision and logs a value outside the range. An empty
 * result can therefore mean unusable input or a refused value, and only the log tells the two
 * apart.
 */
#include "core/ServerNumber.h"

#include "core/LogChannels.h"

#include <QLocale>
#include <cmath>

namespace varnelo::ServerNumber {

namespace {

// The bounds are whole numbers; written without an exponent.
QString bound(double value) { return QString::number(qint64(value)); }

std::optional<double> inRange(double value, const QString &shown, const NumberRange &range, const LogChannel &log,
                              const QString &name)
{
    // NaN fails both comparisons below, so without this exit it would come out as range.max under
    // Clamp.
    if (std::isnan(value))
        return std::nullopt;
    if (value >= range.min && value <= range.max)
        return value;
    const bool clamp = range.outside == NumberRange::Outside::Clamp;
    const double used = value < range.min ? range.min : range.max;
    log(QStringLiteral("⚠️ %1 %2 out of range (%3 to %4%5) - %6")
            .arg(name, shown, bound(range.min), bound(range.max), QLatin1String(range.unit),
                 clamp ? QStringLiteral("using ") + bound(used) : QStringLiteral("ignored")));
    if (!clamp)
        return std::nullopt;
    return used;
}

} // namespace

std::optional<double> clamp(double value, const NumberRange &range, const LogChannel &log, const QString &name)
{
    return inRange(value, QString::number(value, 'g', QLocale::FloatingPointShortest), range, log, name);
}

std::optional<double> real(const Json &value, const NumberRange &range, const LogChannel &log, const QString &name,
                           bool allowText)
{
    const std::optional<double> number = json::real(value, allowText);
    if (!number)
        return std::nullopt;
    return inRange(*number, json::text(value), range, log, name);
}

std::optional<qint64> whole(const Json &value, const NumberRange &range, const LogChannel &log, const QString &name,
                            bool allowText)
{
    // In range, so the conversion is defined.
    const std::optional<double> number = real(value, range, log, name, allowText);
    if (!number)
        return std::nullopt;
    // The range was checked before truncation, so -0.5 against a minimum of 0 has already been
    // refused or clamped.
    return qint64(std::trunc(*number));
}

std::optional<int> interval(const Json &value, const LogChannel &log, const QString &name)
{
    // Compared as a real: an unsigned 2^64 - 1 must not wrap to -1 on the way.
    if (!value.is_number_integer() || value.get<double>() <= 0)
        return std::nullopt;
    // An announced 3 becomes 5, and 2^64 - 1 becomes 86400.
    const std::optional<double> used = inRange(value.get<double>(), json::text(value), kIntervalSeconds, log, name);
    return used ? std::optional<int>(int(*used)) : std::nullopt;
}

std::optional<qint64> courseIndex(qint64 index, const LogChannel &log)
{
    // An index up to kCourseIndex.max is exact as a double; rounding starts only past 2^53, far
    // outside the range.
    const std::optional<double> used =
        inRange(double(index), QString::number(index), kCourseIndex, log, QStringLiteral("course_index"));
    return used ? std::optional<qint64>(qint64(*used)) : std::nullopt;
}

} // namespace varnelo::ServerNumber
