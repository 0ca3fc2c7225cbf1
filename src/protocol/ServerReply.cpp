/*
 * Wraps an HTTP response as decoded text plus a status line for messages. The constructor decodes
 * the body once, and both JSON readers parse that text anew on each call, so a caller that needs
 * the object repeatedly should keep the result.
 */
#include "protocol/ServerReply.h"

namespace varnelo {

ServerReply::ServerReply(const HttpResponse &response)
    : m_status(response.status)
    , m_reasonPhrase(QString::fromUtf8(response.reasonPhrase))
    , m_text(response.bodyText())
{
    if (m_reasonPhrase.isEmpty())
        m_reasonPhrase = standardReasonPhrase(m_status);
}

// The number is filled in before the phrase is appended, so a percent sign in the server's phrase
// is never taken for a placeholder.
QString ServerReply::statusLine() const { return QStringLiteral("HTTP %1: ").arg(m_status) + m_reasonPhrase; }

std::optional<Json> ServerReply::json() const { return varnelo::json::parse(m_text.toUtf8()); }

std::optional<Json> ServerReply::object() const { return varnelo::json::parseObject(m_text.toUtf8()); }

QString ServerReply::standardReasonPhrase(int status)
{
    struct Phrase
    {
        int status;
        const char *text;
    };
    static constexpr Phrase kPhrases[] = {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {413, "Content Too Large"},
        {415, "Unsupported Media Type"},
        {422, "Unprocessable Content"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    // A status outside the table, such as 418, gives an empty string, and a status line without a
    // phrase of its own then ends after "HTTP 418: ".
    for (const Phrase &phrase : kPhrases)
        if (phrase.status == status)
            return QString::fromLatin1(phrase.text);
    return {};
}

} // namespace varnelo
