#pragma once
// The diagnostic log: one line per step, written to the debug console (stderr) exactly as
// given. There is no log file and no level. Secrets never reach a line: callers pass
// passwords as "***" and tokens through the masking helpers below.
//
// The console costs the calling thread no write and no flush: lines are gathered in memory and
// handed to a writer thread when the event loop is next idle (at once where there is no event
// loop), and whatever is left is written at exit and when the process is killed by a crash
// signal. Sinks receive every line at once, on the calling thread.

#include "core/Json.h"

#include <QString>
#include <functional>

namespace varnelo {

class Log
{
public:
    using Sink = std::function<void(const QString &)>;

    // A line as it is. A service's tagged lines go through its channel (core/LogChannels.h).
    static void line(const QString &text);
    // From now on Qt's own messages and QML's (warnings, console.log) are lines of this log too,
    // "[Qt] <kind> <category>: <message>" with every address masked, in order with ours. Returns
    // the handler it replaced.
    static QtMessageHandler captureQtMessages();

    // Extra receivers of every line (tests capture lines with this). Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);
    // Silences the console (sinks still receive lines); for benchmarks only.
    static void setConsoleEnabled(bool enabled);
    // Writes every line logged so far to the console and returns when they are written.
    static void flushConsole();

    // A token written as its length only.
    static QString maskToken(const QString &token);
    // A URL with every path token (a long alphanumeric path segment) written as its length, its
    // user info as "***" and its query left out.
    static QString maskUrl(const QString &url);
    // A text with every address in it written as maskUrl writes it (messages of libraries).
    static QString maskAddresses(const QString &text);
    // A copy of a reply or record with every token and password value masked.
    static Json maskJson(const Json &value);
    // A reply or request body with tokens and passwords masked; JSON bodies are re-written.
    static QString maskBody(const QByteArray &body);
    // The same for a body already read: parsed is json::parse(body).
    static QString maskBody(const QByteArray &body, const std::optional<Json> &parsed);
};

} // namespace varnelo
