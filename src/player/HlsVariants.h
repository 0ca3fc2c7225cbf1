#pragma once
// The quality variants an HLS master playlist offers, read by the engine itself so that it opens
// only the variant it plays: handed a master playlist, the stream demuxer would open every
// variant's playlist (and probe their first segments) before playing any. The playlist comes
// from outside: whatever it says is bounded here before anyone uses it.

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace varnelo {

struct HlsVariant
{
    int height = 0;
    // Bits per second, as the playlist's BANDWIDTH declares (the variant's peak).
    qint64 bandwidth = 0;
    QUrl url;

    friend bool operator==(const HlsVariant &, const HlsVariant &) = default;
};

namespace HlsVariants {

// No real stream offers more; a longer list is cut, the first ones kept.
inline constexpr int kMaxVariants = 16;
// Only the start of a larger playlist is read: a master playlist is a few hundred bytes.
inline constexpr qsizetype kMaxPlaylistBytes = 256 * 1024;
// Heights outside 1 to 4320 (8K) are no picture anyone serves: such a line is left out.
inline constexpr int kMaxHeight = 4320;
// Bandwidths are held to 1 kbit/s to 1 Gbit/s; a larger one counts as the largest.
inline constexpr qint64 kMinBandwidth = 1000;
inline constexpr qint64 kMaxBandwidth = 1000000000;

struct Master
{
    // The playlist is a master playlist (it names variants); false for a media playlist or
    // anything else.
    bool isMaster = false;
    // The variants that can be played on their own, highest first (one per height: the first
    // the playlist lists); those with a bad height, bandwidth or address are left out.
    QList<HlsVariant> variants;
    // Audio or subtitles in playlists of their own (EXT-X-MEDIA with a URI): a variant played
    // alone would lack them, so such a stream is left to the demuxer whole.
    bool separateRenditions = false;
};

// Reads playlist, fetched from base; variant addresses are resolved against base and only
// https ones are kept.
Master read(const QByteArray &playlist, const QUrl &base);

} // namespace HlsVariants

} // namespace varnelo
