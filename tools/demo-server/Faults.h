#pragma once
// Faults injected on purpose, per endpoint, so the client's handling of a misbehaving service
// can be tried against the real server. The plan is a small JSON file such as
//   {"login": "reset", "hls": "stall"}
// read again whenever its content changes; an endpoint not named, or no file, is served as
// usual. A reply held back ("stall", "drip", "huge") ends as soon as the file changes, the
// client goes away or the server stops.

#include <QString>

#include <atomic>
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
    static constexpr const char *kEndpoints[]
        = { "login", "sync", "last_play", "document_link", "document_file", "hls", "hls_segment" };
    static constexpr const char *kFaults[] = { "refuse", "reset", "stall", "500", "503", "302", "307", "truncated",
        "html", "not_object", "huge", "content_type", "drip", "deep" };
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

    // Lets every held reply go: the server is stopping.
    void stop() { m_stopping = true; }

private:
    std::string faultFor(const std::string &endpoint);
    // Re-reads the file when its content changed; the current generation.
    std::uint64_t refresh();
    // True once the plan changed since generation, the server stops or the client went away.
    bool released(std::uint64_t generation, int fd);

    const QString m_path;
    std::string m_redirectTarget;
    std::mutex m_mutex;
    std::string m_text; // the file's content when last read
    std::map<std::string, std::string> m_faults;
    std::uint64_t m_generation = 0;
    std::atomic<bool> m_stopping { false };
};

} // namespace varnelo::demo
