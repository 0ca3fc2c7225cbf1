#pragma once
// The automatic choice among a stream's quality variants, apart from the engine so that it runs
// in virtual time: the engine tells what it measured and when the picture ran dry, and plays
// the variant this names.
//
// A stream starts at its lowest variant, so the first picture comes soon on any line. The mean
// rate at which its first segments arrive decides the variant to go on with: the highest whose
// declared bandwidth fits in the share kHeadroom of that rate (never simply the highest, which
// would stall on a slow line). Afterwards the choice only steps down, one variant at a time,
// when the picture runs dry twice within a minute; it does not climb again on the same stream,
// so a line that wavers does not make the picture change back and forth.

#include <QList>
#include <optional>

namespace varnelo {

class Clock;

class AutoQuality
{
public:
    // The share of the measured rate a variant may need: the rest covers the rate's ups and
    // downs and whatever else the line carries.
    static constexpr double kHeadroom = 0.7;
    // How long the first segments are measured, from the first rate that shows bytes read (a
    // rate is of the second before it): three seconds of reading, at one rate a second.
    static constexpr qint64 kMeasureMs = 2000;
    // Two stalls within this time step down one variant.
    static constexpr qint64 kStallWindowMs = 60000;
    static constexpr int kStallsToStepDown = 2;
    // Less than this in a second is no measure of the line (a playlist, the odd byte before
    // the segments come): no variant would fit in it anyway.
    static constexpr qint64 kMinBytesPerSecond = 8000;

    explicit AutoQuality(Clock &clock);

    // A new stream, or the automatic choice taken up on one that plays: the variants'
    // bandwidths in bits per second, highest first. playing is the index of the variant that
    // plays now; none: the stream starts at the lowest. Without measure, the choice only steps
    // down from there. Returns the index to play.
    int start(QList<qint64> bandwidths, std::optional<int> playing = std::nullopt, bool measure = true);
    // The index to play.
    int current() const { return m_current; }
    // Still measuring the first segments.
    bool measuring() const { return m_measuring; }
    // The rate the choice was made on, bits per second; 0 before.
    double measuredBitsPerSecond() const { return m_seconds > 0 ? m_bytes / m_seconds * 8.0 : 0.0; }

    // What the engine read over the last second, in bytes per second (0 while it read nothing;
    // below kMinBytesPerSecond counts as nothing).
    // Once the measurement is complete: the variant to switch to, when not the one playing.
    std::optional<int> measured(qint64 bytesPerSecond);
    // The picture ran dry while playing. The variant to step down to, at the second time
    // within kStallWindowMs when there is a lower one.
    std::optional<int> stalled();

    // The highest variant whose bandwidth fits in kHeadroom of bitsPerSecond; the lowest when
    // none does.
    static int fitting(const QList<qint64> &bandwidths, double bitsPerSecond);

private:
    qint64 nowMs() const;

    Clock &m_clock;
    QList<qint64> m_bandwidths;
    int m_current = 0;
    bool m_measuring = false;
    // When the first bytes were read; none yet.
    std::optional<qint64> m_firstBytesAt;
    // The rates seen since the first bytes, added up, and how many: their mean is the measure,
    // since the bytes of one second come in bursts (two segments at once, what the network
    // held back) above or below the line's rate.
    double m_bytes = 0;
    int m_seconds = 0;
    QList<qint64> m_stalls;
};

} // namespace varnelo
