#pragma once
// The video engine's log in ours. A line of an mpv core becomes "[mpv] <module>: <text>", with
// every address in it written the way our log writes addresses.
//
// The libraries under mpv (network, demuxers, decoders) log through the first core that the
// process set up, and once that core is gone they write to stderr as they are, unmasked, even
// while a later core plays. So the process keeps one idle core for their lines from the first
// player on, never destroyed; its lines are drained on the GUI thread.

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

} // namespace varnelo
