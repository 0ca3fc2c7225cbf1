#pragma once
// The one reader of a reply from the API server: the body as text in the charset its content
// type declares, the body as JSON, and the status with its reason phrase for error texts.

#include "core/HttpClient.h"
#include "core/Json.h"

#include <QString>
#include <optional>

namespace varnelo {

class ServerReply
{
public:
    explicit ServerReply(const HttpResponse &response);

    int status() const { return m_status; }
    // The reply's own reason phrase; the standard one for its status when it carries none,
    // as over HTTP/2, which has no reason phrases.
    const QString &reasonPhrase() const { return m_reasonPhrase; }
    // "HTTP <status>: <reason phrase>".
    QString statusLine() const;
    // The body decoded with the declared charset (UTF-8 when none is declared).
    const QString &text() const { return m_text; }
    // The body as JSON of any kind; nothing when it is no JSON at all.
    std::optional<Json> json() const;
    // The body when it is a JSON object; nothing otherwise.
    std::optional<Json> object() const;

    // The standard reason phrase of a status the client can meet; empty for others.
    static QString standardReasonPhrase(int status);

private:
    int m_status;
    QString m_reasonPhrase;
    QString m_text;
};

} // namespace varnelo
