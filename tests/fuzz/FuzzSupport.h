#pragma once
// What every fuzz target shares: a quiet log, the input as the bytes a reply would carry, and
// the one place that says which failures are a reader's handled outcome.
#include "core/ClientError.h"
#include "core/HttpClient.h"
#include "core/Json.h"
#include "core/Log.h"

#include <QByteArray>
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace varnelo::fuzz {

// The console would cost more than the reader; sinks are not used, so nothing is kept.
inline void quietLog()
{
    static const bool done = [] {
        Log::setConsoleEnabled(false);
        return true;
    }();
    (void)done;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A 200 reply carrying the input as a JSON body, for the reply readers.
inline HttpResponse jsonResponse(const uint8_t *data, size_t size)
{
    HttpResponse response;
    response.status = 200;
    response.body = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    response.contentType = "application/json; charset=utf-8";
    return response;
}

// A fixed "now" for the time texts, so a run is reproducible.
inline QDateTime fixedNow() { return QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC); }

// A property the target asserts; a broken one is a finding like a crash.
inline void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz: property broken: %s\n", what);
        std::abort();
    }
}

// Runs one reader. The failures the readers document (a ClientError, a JSON type or range error,
// std::invalid_argument for a record of the wrong shape) are what the app catches and logs;
// anything else leaves here and libFuzzer reports it as a finding.
template<typename F> void readHandled(F &&read)
{
    try {
        read();
    } catch (const ClientError &) {
    } catch (const nlohmann::json::exception &) {
    } catch (const std::invalid_argument &) { }
}

} // namespace varnelo::fuzz
