/*
 * Puts together one log line per request from what the handlers leave in a thread-local note. The
 * pre-routing hook empties the note, handlers fill it while the request runs on the same worker
 * thread, and the logger hook adds it to the method, masked address and status and empties it
 * again. Those lines and the ones main.cpp writes itself pass through one mutex.
 */
#include "RequestLog.h"

#include "core/Log.h"

#include <httplib.h>

#include <mutex>

namespace varnelo::demo::requestlog {

namespace {
struct Note
{
    QString event;
    QString outcome;
};
thread_local Note t_note;

std::mutex &logMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

void note(const QString &event, const QString &outcome)
{
    // An empty event keeps the earlier one, while the outcome is replaced each time, so the last
    // caller in a request decides it.
    if (!event.isEmpty())
        t_note.event = event;
    t_note.outcome = outcome;
}

void line(const QString &text)
{
    std::lock_guard lock(logMutex());
    Log::line(text);
}

QString printable(const QString &text, int max)
{
    QString out = text.left(max);
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char('?');
    // The ellipsis comes on top of max, so a cut text is max + 1 characters long.
    return text.size() > max ? out + QStringLiteral("…") : out;
}

QString printable(const std::string &text, int max) { return printable(QString::fromStdString(text), max); }

void install(httplib::Server &server, const QString &origin)
{
    // A reply that never got written leaves no line; its note must not pass to the next one.
    server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        t_note = {};
        // Unhandled lets httplib go on to the normal routes.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([origin](const httplib::Request &req, const httplib::Response &res) {
        const QString path = printable(req.path, 200);
        QString text = QStringLiteral("[DemoServer] ") + printable(req.method, 16) + QLatin1Char(' ')
                       + Log::maskUrl(origin + path);
        if (!t_note.event.isEmpty())
            text += QLatin1Char(' ') + t_note.event;
        text += QStringLiteral(" → ") + QString::number(res.status);
        if (!t_note.outcome.isEmpty())
            text += QLatin1Char(' ') + t_note.outcome;
        t_note = {};
        line(text);
    });
}

} // namespace varnelo::demo::requestlog
