/*
 * Scans playlist text line by line and turns pairs of stream attributes and address into a height,
 * a bandwidth and a URL. The loop in read holds the attributes until their address line comes,
 * then attribute picks values out of them and decimal and heightOf check the numbers. A malformed
 * entry is skipped on its own, without failing the rest. The helpers work on views into the
 * caller's playlist, which must outlive them.
 */
#include "player/HlsVariants.h"

#include "player/PlayerEngine.h"

#include <QByteArrayView>
#include <algorithm>
#include <limits>
#include <optional>

namespace varnelo::HlsVariants {

namespace {

// A decimal number of digits only; nothing for anything else. More digits than a qint64 holds
// reads as the largest it holds, which every caller then bounds.
std::optional<qint64> decimal(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Past this limit value * 10 + 9 could overflow. Once at the largest value, each further
        // digit lands here again, while a later non-digit still rejects the whole text.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            value = std::numeric_limits<qint64>::max();
        else
            value = value * 10 + (c - '0');
    }
    return value;
}

// The value of name in an attribute list (NAME=value,NAME="quoted, with commas",...); empty
// when the list does not hold it. Quotes are taken off.
QByteArrayView attribute(QByteArrayView list, QByteArrayView name)
{
    qsizetype i = 0;
    while (i < list.size()) {
        const qsizetype eq = list.indexOf('=', i);
        if (eq < 0)
            return {};
        const QByteArrayView key = list.sliced(i, eq - i).trimmed();
        qsizetype end;
        QByteArrayView value;
        // The search for the next comma starts at the closing quote, so CODECS="avc1,mp4a" stays
        // one value and its inner comma does not start a new name.
        if (eq + 1 < list.size() && list[eq + 1] == '"') {
            const qsizetype close = list.indexOf('"', eq + 2);
            if (close < 0)
                return {};
            value = list.sliced(eq + 2, close - eq - 2);
            end = list.indexOf(',', close);
        } else {
            end = list.indexOf(',', eq + 1);
            value = list.sliced(eq + 1, (end < 0 ? list.size() : end) - eq - 1).trimmed();
        }
        if (key == name)
            return value;
        if (end < 0)
            return {};
        i = end + 1;
    }
    return {};
}

// The height of a RESOLUTION=<width>x<height>, when both are plausible.
std::optional<int> heightOf(QByteArrayView resolution)
{
    const qsizetype x = resolution.indexOf('x');
    if (x < 0)
        return std::nullopt;
    const auto width = decimal(resolution.first(x));
    const auto height = decimal(resolution.sliced(x + 1));
    // 1920x1080 gives 1080. The upper bound also keeps the cast to int below from losing digits.
    if (!width || !height || *width < 1 || *width > 4 * kMaxHeight || *height < 1 || *height > kMaxHeight)
        return std::nullopt;
    return int(*height);
}

} // namespace

Master read(const QByteArray &playlist, const QUrl &base)
{
    Master master;
    const QByteArrayView text = QByteArrayView(playlist).first(std::min(playlist.size(), kMaxPlaylistBytes));
    // The attributes of the last EXT-X-STREAM-INF, waiting for the address on a line of its own.
    std::optional<QByteArrayView> pending;
    bool first = true;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        // Trimming also takes off the carriage return of CRLF line ends.
        const QByteArrayView line = text.sliced(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty())
            continue;
        if (first) {
            // Not a playlist at all (an error page, say).
            if (!line.startsWith("#EXTM3U"))
                return master;
            first = false;
            continue;
        }
        if (line.startsWith("#EXT-X-STREAM-INF:")) {
            master.isMaster = true;
            // sizeof counts the terminating null, hence the minus one.
            pending = line.sliced(qsizetype(sizeof "#EXT-X-STREAM-INF:") - 1);
            continue;
        }
        if (line.startsWith("#EXT-X-MEDIA:")) {
            const QByteArrayView attributes = line.sliced(qsizetype(sizeof "#EXT-X-MEDIA:") - 1);
            const QByteArrayView type = attribute(attributes, "TYPE");
            if ((type == "AUDIO" || type == "VIDEO") && !attribute(attributes, "URI").isEmpty())
                master.separateRenditions = true;
            continue;
        }
        // Other tags and comments may stand between the attributes and their address, so pending
        // is kept.
        if (line.startsWith('#'))
            continue;
        if (!pending)
            continue;
        const QByteArrayView attributes = *pending;
        // Cleared before the checks below, so the attributes of a rejected entry never attach to a
        // later address.
        pending.reset();
        // Reading goes on past the cap because a later EXT-X-MEDIA line can still set
        // separateRenditions.
        if (master.variants.size() >= kMaxVariants)
            continue;
        const auto height = heightOf(attribute(attributes, "RESOLUTION"));
        const auto bandwidth = decimal(attribute(attributes, "BANDWIDTH"));
        const QUrl url = base.resolved(QUrl(QString::fromUtf8(line), QUrl::StrictMode));
        if (!height || !bandwidth || !PlayerEngine::isPlayableAddress(url))
            continue;
        // Only accepted entries count as known: a height whose first line had a bad address can
        // still come from a later one.
        const bool known = std::any_of(master.variants.cbegin(), master.variants.cend(),
                                       [&](const HlsVariant &v) { return v.height == *height; });
        if (!known)
            master.variants.append({*height, std::clamp(*bandwidth, kMinBandwidth, kMaxBandwidth), url});
    }
    std::stable_sort(master.variants.begin(), master.variants.end(),
                     [](const HlsVariant &a, const HlsVariant &b) { return a.height > b.height; });
    return master;
}

} // namespace varnelo::HlsVariants
