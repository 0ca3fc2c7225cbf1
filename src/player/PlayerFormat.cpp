/*
 * Turns the engine's seconds into the texts and fractions the controls show, and a slider's
 * fraction back into seconds. Times go through whole milliseconds first, which also turns values
 * that are not finite into 0. timeText, progress and seekTarget share shownLength, so the text,
 * the bar and the slider agree on one length.
 */
#include "player/PlayerFormat.h"

#include <algorithm>
#include <cmath>

namespace varnelo::PlayerFormat {

namespace {

// Whole milliseconds, truncated; 0 for what is not a finite number.
qint64 wholeMs(double seconds)
{
    const double ms = std::trunc(seconds * 1000);
    // Checked before the cast: a qint64 ends near 9.22e18, and converting a larger double or a NaN
    // is undefined.
    if (!std::isfinite(ms) || std::abs(ms) > 9.2e18)
        return 0;
    return qint64(ms);
}

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

const QList<double> &speeds()
{
    static const QList<double> list{0.75, 1.0, 1.25, 1.5};
    return list;
}

QString speedText(double speed)
{
    // A whole rate keeps its ".0", as the list shows it.
    const QString number =
        speed == std::trunc(speed) ? QString::number(speed, 'f', 1) : QString::number(speed, 'g', 15);
    return number + QLatin1Char('x');
}

QStringList speedTexts()
{
    QStringList texts;
    for (double speed : speeds())
        texts << speedText(speed);
    return texts;
}

QString formatTime(double seconds)
{
    // Negative times show as zero. 3725.9 s becomes 3725 whole seconds: 1 hour, 2 minutes and 5
    // left, so 01:02:05.
    const qint64 total = std::max<qint64>(0, wholeMs(seconds) / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 - 60 * hours;
    const qint64 rest = total - 60 * (total / 60);
    if (hours > 0)
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
}

double shownLength(double durationSeconds) { return wholeMs(durationSeconds) < 1 ? 1.0 : durationSeconds; }

QString timeText(double positionSeconds, double durationSeconds)
{
    return formatTime(positionSeconds) + QStringLiteral(" / ") + formatTime(shownLength(durationSeconds));
}

double progress(double positionSeconds, double durationSeconds)
{
    const double value =
        double(wholeMs(positionSeconds)) / double(std::max<qint64>(wholeMs(shownLength(durationSeconds)), 1));
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

double seekTarget(double fraction, double durationSeconds)
{
    if (!std::isfinite(fraction))
        return 0;
    // Clamped, so a fraction past either end stays within the length; a third of 10 s gives 3333
    // ms, so 3.333.
    const double ms = std::trunc(double(wholeMs(shownLength(durationSeconds))) * std::clamp(fraction, 0.0, 1.0));
    return ms / 1000;
}

} // namespace varnelo::PlayerFormat
