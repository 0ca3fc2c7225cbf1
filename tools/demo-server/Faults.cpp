#include "Faults.h"

#include "RequestLog.h"

#include "core/Json.h"
#include "core/Log.h"

#include <QFile>

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace varnelo::demo {

namespace {

using namespace std::chrono_literals;

// However the plan changes, nothing is held for longer than this.
constexpr auto kLongestHold = 10min;
constexpr auto kDripInterval = 200ms;
constexpr std::size_t kChunk = 64 * 1024;

int socketOf(const httplib::Request &req) { return req.ssl ? SSL_get_fd(req.ssl) : -1; }

// Ends the connection without another byte: with a zero linger the close that follows is a
// reset.
void dropConnection(int fd)
{
    if (fd < 0)
        return;
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::shutdown(fd, SHUT_RDWR);
}

// Ends the connection behind the bytes already sent, in the middle of a body. Not a reset: a
// reset makes the client's kernel throw away whatever the client has not read yet, so a client
// that reads as it needs (a video demuxer) would get an arbitrary start of the half, tens of KB,
// instead of the half itself. A later write of the client's on this connection is still reset.
void cutConnection(int fd)
{
    if (fd >= 0)
        ::shutdown(fd, SHUT_WR);
}

// The client closed its side (it gave up on the reply).
bool peerGone(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

std::string page(const std::string &title)
{
    return "<!doctype html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>\n";
}

void replaceBody(httplib::Response &res, std::string body, const std::string &contentType)
{
    res.body = std::move(body);
    res.headers.erase("Content-Type");
    res.headers.erase("Content-Length");
    res.headers.erase("Content-Range");
    res.set_header("Content-Type", contentType);
    res.set_header("Content-Length", std::to_string(res.body.size()));
}

// Hands the reply's body to a provider that writes length bytes: the headers stay as they are
// but for the length.
void streamBody(httplib::Response &res, std::size_t length, httplib::ContentProvider provider)
{
    const std::string type = res.get_header_value("Content-Type");
    res.body.clear();
    res.headers.erase("Content-Type");
    res.headers.erase("Content-Length");
    res.set_content_provider(length, type.empty() ? "application/octet-stream" : type, std::move(provider));
    res.set_header("Content-Length", std::to_string(length));
}

template<std::size_t N> bool known(const char *const (&names)[N], const std::string &name)
{
    return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return name == n; });
}

} // namespace

FaultPlan::FaultPlan(QString path)
    : m_path(std::move(path))
{ }

std::uint64_t FaultPlan::refresh()
{
    QFile file(m_path);
    const std::string text = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    std::lock_guard lock(m_mutex);
    if (text == m_text)
        return m_generation;
    m_text = text;
    ++m_generation;
    m_faults.clear();
    m_paces.clear();
    m_dropUntil = {};
    if (text.empty()) {
        requestlog::line(QStringLiteral("[DemoServer] 💥 Fault plan: none"));
        return m_generation;
    }
    const auto plan = json::parseObject(QByteArray::fromStdString(text));
    if (!plan) {
        requestlog::line(QStringLiteral("[DemoServer] ⚠️ Fault plan is not a JSON object: no faults"));
        return m_generation;
    }
    QStringList chosen;
    for (const auto &[endpoint, fault] : plan->items()) {
        if (endpoint == kDropAll && fault.is_number_integer() && fault.get<long long>() > 0
            && fault.get<long long>() <= kLongestDropSeconds) {
            const auto seconds = fault.get<long long>();
            m_dropUntil = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            chosen << QStringLiteral("every request dropped for %1 s").arg(seconds);
            continue;
        }
        const std::string name = fault.is_string() ? fault.get<std::string>() : std::string();
        if (!known(kEndpoints, endpoint) || !known(kFaults, name)) {
            requestlog::line(QStringLiteral("[DemoServer] ⚠️ Fault plan: ignored ")
                             + requestlog::printable(endpoint, 32) + QStringLiteral(": ")
                             + requestlog::printable(json::text(fault), 32));
            continue;
        }
        m_faults[endpoint] = name;
        chosen << QString::fromStdString(endpoint + "=" + name);
    }
    requestlog::line(QStringLiteral("[DemoServer] 💥 Fault plan: ")
                     + (chosen.isEmpty() ? QStringLiteral("none") : chosen.join(QStringLiteral(", "))));
    return m_generation;
}

std::string FaultPlan::faultFor(const std::string &endpoint)
{
    refresh();
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(endpoint);
    return it == m_faults.end() ? std::string() : it->second;
}

bool FaultPlan::dropped(const QString &origin, const httplib::Request &req)
{
    if (m_path.isEmpty())
        return false;
    refresh();
    {
        std::lock_guard lock(m_mutex);
        if (std::chrono::steady_clock::now() >= m_dropUntil)
            return false;
    }
    requestlog::line(QStringLiteral("[DemoServer] 💥 Dropped: ") + requestlog::printable(req.method, 16)
                     + QLatin1Char(' ') + Log::maskUrl(origin + requestlog::printable(req.path, 200)));
    dropConnection(socketOf(req));
    return true;
}

std::chrono::steady_clock::time_point FaultPlan::realtimeSlot(const std::string &stream, int index)
{
    const auto now = std::chrono::steady_clock::now();
    const auto segment = std::chrono::seconds(kSegmentSeconds);
    std::lock_guard lock(m_mutex);
    auto it = m_paces.find(stream);
    if (it != m_paces.end()) {
        const auto slot =
            it->second.time + (index - it->second.index) * segment - std::chrono::seconds(kRealtimeLeadSeconds);
        // A segment asked for in order goes at its slot. One before the last, one asked for
        // long after its slot (the player waited) or far ahead of it (a seek) starts the count
        // again from now, so a player that fell behind is not then served faster than it plays.
        if (index >= it->second.index && slot + segment >= now && slot - 2 * segment <= now)
            return slot;
    }
    m_paces[stream] = Pace{now, index};
    return now;
}

std::chrono::steady_clock::time_point FaultPlan::slowSlot(std::size_t bytes)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    const auto slot = std::max(now, m_slowLineFree);
    m_slowLineFree =
        slot + std::chrono::microseconds(std::int64_t(bytes) * 1000000 / std::int64_t(kSlowBytesPerSecond));
    return slot;
}

bool FaultPlan::released(std::uint64_t generation, int fd)
{
    return m_stopping || refresh() != generation || peerGone(fd);
}

void FaultPlan::apply(const std::string &endpoint, const QString &origin, const httplib::Request &req,
                      httplib::Response &res)
{
    if (m_path.isEmpty())
        return;
    const std::string fault = faultFor(endpoint);
    if (fault.empty())
        return;
    std::uint64_t generation;
    {
        std::lock_guard lock(m_mutex);
        generation = m_generation;
    }
    const bool head = req.method == "HEAD";
    requestlog::line(QStringLiteral("[DemoServer] 💥 Fault ") + QString::fromStdString(fault) + QStringLiteral(" on ")
                     + QString::fromStdString(endpoint) + QStringLiteral(": ") + requestlog::printable(req.method, 16)
                     + QLatin1Char(' ') + Log::maskUrl(origin + requestlog::printable(req.path, 200)));
    const int fd = socketOf(req);
    const auto holdUntilReleased = [this, generation, fd] {
        const auto until = std::chrono::steady_clock::now() + kLongestHold;
        while (!released(generation, fd) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
    };

    if (fault == "realtime") {
        // A segment .../<stream>/segNNN.ts goes no sooner than its place in the stream allows,
        // counted from the first one asked for; a playlist goes at once.
        const std::string &path = req.path;
        const auto slash = path.rfind('/');
        const auto dot = path.rfind(".ts");
        const auto digits = path.find_last_not_of("0123456789", dot == std::string::npos ? 0 : dot - 1);
        if (slash == std::string::npos || dot == std::string::npos || dot != path.size() - 3 || slash == 0
            || digits == std::string::npos || digits + 1 >= dot)
            return;
        const std::string stream = path.substr(0, slash);
        const int index = std::stoi(path.substr(digits + 1, dot - digits - 1));
        const auto slot = realtimeSlot(stream, index);
        while (std::chrono::steady_clock::now() < slot && !released(generation, fd))
            std::this_thread::sleep_for(50ms);
    } else if (fault == "refuse" || (fault == "reset" && (head || res.body.size() < 2))) {
        // Nothing of the reply is written (a reply without a body cannot break in its middle).
        dropConnection(fd);
    } else if (fault == "stall" || (fault == "drip" && (head || res.body.empty()))) {
        holdUntilReleased();
        dropConnection(fd);
    } else if (fault == "500") {
        res.status = 500;
        replaceBody(res, page("500 Internal Server Error"), "text/html; charset=utf-8");
    } else if (fault == "503") {
        res.status = 503;
        res.set_header("Retry-After", "30");
        replaceBody(res, page("503 Service Unavailable"), "text/html; charset=utf-8");
    } else if (fault == "302" || fault == "307") {
        res.status = std::stoi(fault);
        res.headers.erase("Location");
        res.set_header("Location", m_redirectTarget);
        replaceBody(res, page("Moved"), "text/html; charset=utf-8");
    } else if (fault == "truncated") {
        const std::string type = res.get_header_value("Content-Type");
        replaceBody(res, res.body.substr(0, res.body.size() / 2), type);
    } else if (fault == "html") {
        res.status = 200;
        replaceBody(res, page("Service temporarily unavailable"), "text/html; charset=utf-8");
    } else if (fault == "not_object") {
        res.status = 200;
        replaceBody(res, "[\"Done!\"]", "application/json; charset=utf-8");
    } else if (fault == "deep") {
        // Valid JSON, some 60 KB: only its nesting is hostile.
        res.status = 200;
        replaceBody(res,
                    "{\"AppMessage\":\"Done!\",\"Data\":" + std::string(kDeepLevels, '[')
                        + std::string(kDeepLevels, ']') + "}",
                    "application/json; charset=utf-8");
    } else if (fault == "content_type") {
        res.headers.erase("Content-Type");
        res.set_header("Content-Type", "application/octet-stream");
    } else if (fault == "huge") {
        // The real reply, then spaces up to the size: still valid JSON, so only a client that
        // bounds what it reads stops short of it. Never held in memory.
        auto body = std::make_shared<const std::string>(std::move(res.body));
        streamBody(res, std::max(kHugeBytes, body->size()),
                   [this, body, generation, fd](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                       static const std::string spaces(kChunk, ' ');
                       if (released(generation, fd))
                           return false;
                       if (offset < body->size())
                           return sink.write(body->data() + offset, std::min({length, body->size() - offset, kChunk}));
                       return sink.write(spaces.data(), std::min(length, spaces.size()));
                   });
    } else if (fault == "drip") {
        auto body = std::make_shared<const std::string>(std::move(res.body));
        streamBody(res, body->size(),
                   [this, body, generation, fd](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                       for (auto waited = 0ms; waited < kDripInterval; waited += 50ms) {
                           if (released(generation, fd)) {
                               dropConnection(fd);
                               return false;
                           }
                           std::this_thread::sleep_for(50ms);
                       }
                       return sink.write(body->data() + offset, 1);
                   });
    } else if (fault == "slow") {
        // The whole reply, a slice at a time as the one slow line has room for it (a client
        // that fetches two segments at once gets half the rate for each); once the plan
        // changes, the rest at once.
        auto body = std::make_shared<const std::string>(std::move(res.body));
        streamBody(res, body->size(),
                   [this, body, generation, fd](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                       constexpr std::size_t kSlice = 8 * 1024;
                       const std::size_t length = std::min(kSlice, body->size() - offset);
                       const auto slot = slowSlot(length);
                       while (std::chrono::steady_clock::now() < slot && !released(generation, fd))
                           std::this_thread::sleep_for(20ms);
                       if (m_stopping || peerGone(fd))
                           return false;
                       return sink.write(body->data() + offset, length);
                   });
    } else if (fault == "reset") {
        auto body = std::make_shared<const std::string>(std::move(res.body));
        streamBody(res, body->size(), [body, fd](std::size_t offset, std::size_t, httplib::DataSink &sink) {
            const std::size_t half = body->size() / 2;
            if (offset >= half) {
                cutConnection(fd);
                return false;
            }
            return sink.write(body->data() + offset, half - offset);
        });
    }
}

} // namespace varnelo::demo
