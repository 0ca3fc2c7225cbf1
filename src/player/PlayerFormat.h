#pragma once
// The arithmetic and texts the player's controls show, the same inline and in full screen:
// the time texts, the length shown before the stream's length is known, the progress
// fraction, the slider's seek target and the speed list. Positions and
// lengths are seconds, as the engine reports them.

#include <QList>
#include <QString>
#include <QStringList>

namespace varnelo::PlayerFormat {

// The speed list, in order, the same inline and in full screen.
const QList<double> &speeds();
// "0.75x", "1.0x", "1.25x", "1.5x": the normal speed reads 1.0x.
QString speedText(double speed);
QStringList speedTexts();

// "mm:ss" below one hour, "hh:mm:ss" from one hour; whole seconds, each part two digits.
QString formatTime(double seconds);
// The length the bar shows: the reported length, or one second while it is below 1 ms.
double shownLength(double durationSeconds);
// "position / length", as the bar shows it.
QString timeText(double positionSeconds, double durationSeconds);
// Position over the shown length in whole milliseconds, limited to 0..1; 0 when not a number.
double progress(double positionSeconds, double durationSeconds);
// Where the slider at fraction seeks to: the shown length times the fraction, the fraction of a
// millisecond dropped.
double seekTarget(double fraction, double durationSeconds);

} // namespace varnelo::PlayerFormat
