#pragma once
// The server command a reply carries in "AppProcess", read and matched in one place. Each
// handler of replies switches on the kind and keeps its own actions, texts and colours.

#include "core/Json.h"

#include <QString>

namespace varnelo {

class ServerCommand
{
public:
    enum class Kind {
        None, // absent, null or empty text
        Logout,
        TimesUp,
        Expired,
        Unknown,
    };
    enum class Matching {
        Exact,   // case and spaces count
        Lenient, // trimmed, any case
    };

    // Throws ClientError when "AppProcess" is there but is neither text nor null: a malformed reply.
    static ServerCommand of(const Json &reply, Matching matching);
    ServerCommand(QString text, Matching matching);

    // "AppProcess" is there and not null, even as empty text.
    bool given() const { return m_given; }
    // As the server sent it.
    const QString &text() const { return m_text; }
    Kind kind() const { return m_kind; }

private:
    ServerCommand() = default;

    bool m_given = false;
    QString m_text;
    Kind m_kind = Kind::None;
};

} // namespace varnelo
