#include "player/AutoQuality.h"

#include "core/Clock.h"

#include <algorithm>
#include <cmath>

namespace varnelo {

AutoQuality::AutoQuality(Clock &clock)
    : m_clock(clock)
{ }

qint64 AutoQuality::nowMs() const { return m_clock.now().toMSecsSinceEpoch(); }

int AutoQuality::start(QList<qint64> bandwidths, std::optional<int> playing, bool measure)
{
    m_bandwidths = std::move(bandwidths);
    const int lowest = std::max(0, int(m_bandwidths.size()) - 1);
    m_current = playing ? std::clamp(*playing, 0, lowest) : lowest;
    m_measuring = measure && m_bandwidths.size() > 1;
    m_firstBytesAt.reset();
    m_bytes = 0;
    m_seconds = 0;
    m_stalls.clear();
    return m_current;
}

std::optional<int> AutoQuality::measured(qint64 bytesPerSecond)
{
    if (!m_measuring)
        return std::nullopt;
    const qint64 now = nowMs();
    if (bytesPerSecond < kMinBytesPerSecond)
        bytesPerSecond = 0;
    if (bytesPerSecond > 0) {
        if (!m_firstBytesAt)
            m_firstBytesAt = now;
        m_bytes += double(bytesPerSecond);
        ++m_seconds;
    }
    // Nothing read yet, or still within the first segments; a reader that stopped (the whole
    // stream is in, or as much as it keeps) has shown all the line gives.
    if (!m_firstBytesAt || (now - *m_firstBytesAt < kMeasureMs && bytesPerSecond > 0))
        return std::nullopt;
    m_measuring = false;
    const int best = fitting(m_bandwidths, measuredBitsPerSecond());
    if (best == m_current)
        return std::nullopt;
    m_current = best;
    return m_current;
}

std::optional<int> AutoQuality::stalled()
{
    const qint64 now = nowMs();
    m_stalls.removeIf([now](qint64 at) { return now - at >= kStallWindowMs; });
    m_stalls.append(now);
    if (m_stalls.size() < kStallsToStepDown || m_current + 1 >= m_bandwidths.size())
        return std::nullopt;
    // A lower variant from now on: a measurement under way no longer counts, and the count of
    // stalls starts again on the new one.
    m_stalls.clear();
    m_measuring = false;
    return ++m_current;
}

int AutoQuality::fitting(const QList<qint64> &bandwidths, double bitsPerSecond)
{
    if (bandwidths.isEmpty())
        return 0;
    const double budget = std::isfinite(bitsPerSecond) ? bitsPerSecond * kHeadroom : 0.0;
    for (int i = 0; i < bandwidths.size(); ++i) {
        if (double(bandwidths[i]) <= budget)
            return i;
    }
    return int(bandwidths.size()) - 1;
}

} // namespace varnelo
