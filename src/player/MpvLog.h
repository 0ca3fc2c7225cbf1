#pragma once
// The video engine's log in ours. A line of an mpv core becomes "[mpv] <module>: <text>", with
// every address in it written the way our log writes addresses.
//
// The libraries under mpv (network, demuxers, decoders) log through the first core that the
// process set up, and once that core is gone they write to stderr as they are, unmasked, even
// while a later core plays. So the process keeps one idle core for their lines from the first
// player on, never destroyed; its lines are drained on the GUI thread.

#include <QObject>

struct mpv_event_log_message;

namespace varnelo {

struct MpvLibrary;

class MpvLog
{
public:
    static void write(const mpv_event_log_message &message);

    // Sets up the idle core on the first call; later calls do nothing. Called on the GUI thread
    // before any other core of the process is set up.
    static void keepLibraryLog(const MpvLibrary &library);
};

// A segment of an HLS stream could not be fetched. The stream's demuxer says so only in the
// libraries' log, which comes through the idle core and names no core, so every engine hears
// it; the one that is playing acts on it. The demuxer goes on past the segment by itself.
class MpvSegmentFailures : public QObject
{
    Q_OBJECT
public:
    static MpvSegmentFailures &instance();
    // Whether a log line of the demuxer tells of a segment it gave up on.
    static bool isSegmentFailure(const QString &prefix, const QString &text);

Q_SIGNALS:
    void segmentFailed();
};

} // namespace varnelo
