#pragma once
// Faults injected on purpose, per endpoint, so the client's handling of a misbehaving service
// can be tried against the real server. The plan is a small JSON file such as
//   {"login": "reset", "hls": "stall"}
// read again whenever its content changes; an endpoint not named, or no file, is served as
// usual. A reply held back ("stall", "drip", "huge", "realtime", "slow") ends as soon as the file
// changes, the client goes away or the server stops. Besides the endpoints, {"drop_all": N}
// drops every request of every endpoint for N seconds from when the plan is read: the network
// gone for a while.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace varnelo::demo {

class FaultPlan
{
public:
    // The names used in the plan file.
    static constexpr const char *kEndpoints[] = {"login",         "sync", "last_play",  "document_link",
                                                 "document_file", "hls",  "hls_segment"};
    static constexpr const char *kFaults[] = {"refuse", "reset",     "stall",    "500",        "503",  "302",
                                              "307",    "truncated", "html",     "not_object", "huge", "content_type",
                                              "drip",   "deep",      "realtime", "slow"};
    // The plan's key for a drop of every request, and the longest drop it takes.
    static constexpr const char *kDropAll = "drop_all";
    static constexpr int kLongestDropSeconds = 600;
    // The length of the demo streams' segments (make-demo-media), and how far ahead of real
    // time "realtime" lets a stream be fetched.
    static constexpr int kSegmentSeconds = 4;
    static constexpr int kRealtimeLeadSeconds = 4;
    // The rate of "slow": a home line of about 1 Mbit/s, on which the demo streams' 480p
    // plays and their 720p does not. One line: replies sent at the same time share it.
    static constexpr std::size_t kSlowBytesPerSecond = 128 * 1024;
    // Nesting of the "deep" body: far past what any parser should walk by recursion.
    static constexpr std::size_t kDeepLevels = 30000;
    // Size of the "huge" body.
    static constexpr std::size_t kHugeBytes = 50u * 1024u * 1024u;

    // An empty path: no faults, ever.
    explicit FaultPlan(QString path);

    // Where the redirects point (a path on a listener of this server, so a client that
    // followed one would show up in the request log).
    void setRedirectTarget(std::string url) { m_redirectTarget = std::move(url); }

    // Turns the reply that the handler made for endpoint into the planned fault, if any.
    // Called on the worker thread just before the reply is written. origin is the listener's
    // own origin, for the log line.
    void apply(const std::string &endpoint, const QString &origin, const httplib::Request &req, httplib::Response &res);

    // While a drop of every request runs: ends the request's connection without a reply and
    // returns true. Called for every request of every listener before apply().
    bool dropped(const QString &origin, const httplib::Request &req);

    // Lets every held reply go: the server is stopping.
    void stop() { m_stopping = true; }

private:
    std::string faultFor(const std::string &endpoint);
    // Re-reads the file when its content changed; the current generation.
    std::uint64_t refresh();
    // True once the plan changed since generation, the server stops or the client went away.
    bool released(std::uint64_t generation, int fd);
    // When segment index of stream may be sent under "realtime".
    std::chrono::steady_clock::time_point realtimeSlot(const std::string &stream, int index);
    // When bytes more may go on the slow line, which they then hold for their time.
    std::chrono::steady_clock::time_point slowSlot(std::size_t bytes);

    // Where a stream paced in real time stands: segment index may go at time.
    struct Pace
    {
        std::chrono::steady_clock::time_point time;
        int index = 0;
    };

    const QString m_path;
    std::string m_redirectTarget;
    std::mutex m_mutex;
    std::string m_text; // the file's content when last read
    std::map<std::string, std::string> m_faults;
    std::uint64_t m_generation = 0;
    std::chrono::steady_clock::time_point m_dropUntil{};
    std::map<std::string, Pace> m_paces;
    // When the slow line is free again.
    std::chrono::steady_clock::time_point m_slowLineFree{};
    std::atomic<bool> m_stopping{false};
};

} // namespace varnelo::demo
