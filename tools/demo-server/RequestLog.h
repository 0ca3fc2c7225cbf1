#pragma once
// One log line per request: method, path (path tokens masked), event and outcome. Handlers
// add the event and outcome with note(); the line is written when the reply is sent. No
// line carries a password or a token in clear.

#include <QString>
#include <string>

namespace httplib {
class Server;
}

namespace varnelo::demo::requestlog {

// What the current request was about ("SYNC", "PLAYING") and how it ended ("Done! TIMES_UP").
// Kept per worker thread until the request's line is written.
void note(const QString &event, const QString &outcome);
void install(httplib::Server &server, const QString &origin);
// Log::line under the server's lock, so lines of parallel requests never interleave.
void line(const QString &text);
// Text from a request made safe for one log line: control characters replaced, cut to max.
QString printable(const std::string &text, int max = 64);
QString printable(const QString &text, int max = 64);

} // namespace varnelo::demo::requestlog
