/*
 * Turns the "AppProcess" value of a JSON reply into a kind that callers can switch on. The factory
 * settles absent, null and non-text values, then the constructor classifies the text and keeps it
 * unchanged.
 */
#include "protocol/ServerCommand.h"

#include "core/ClientError.h"

namespace varnelo {

ServerCommand ServerCommand::of(const Json &reply, Matching matching)
{
    const Json *value = json::find(reply, "AppProcess");
    // The default object has given() false and kind None; empty text also ends as None, but with
    // given() true.
    if (!value || value->is_null())
        return {};
    if (!value->is_string())
        throw ClientError(QStringLiteral("AppProcess is not text"));
    return ServerCommand(json::qstr(value->get<std::string>()), matching);
}

ServerCommand::ServerCommand(QString text, Matching matching)
    : m_given(true)
    , m_text(std::move(text))
{
    // Only the text as sent decides "no command": blanks are a command, unknown however read.
    const QString key = matching == Matching::Lenient ? m_text.trimmed().toUpper() : m_text;
    if (m_text.isEmpty())
        m_kind = Kind::None;
    else if (key == QLatin1String("LOGOUT"))
        m_kind = Kind::Logout;
    else if (key == QLatin1String("TIMES_UP"))
        m_kind = Kind::TimesUp;
    else if (key == QLatin1String("EXPIRED"))
        m_kind = Kind::Expired;
    else
        m_kind = Kind::Unknown;
}

} // namespace varnelo
