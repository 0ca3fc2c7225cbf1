#pragma once
// A failure the client raises itself. Wherever it is logged, returned or shown its text is
// "Exception: " followed by the message.

#include <QString>
#include <exception>
#include <string>

namespace varnelo {

class ClientError : public std::exception
{
public:
    explicit ClientError(QString message)
        : m_message(std::move(message))
        , m_what(text().toStdString())
    { }
    const QString &message() const { return m_message; }
    QString text() const { return QStringLiteral("Exception: ") + m_message; }
    static QString typeName() { return QStringLiteral("ClientError"); }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The text of any failure caught as std::exception.
inline QString failureText(const std::exception &e)
{
    if (auto *client = dynamic_cast<const ClientError *>(&e))
        return client->text();
    return QString::fromUtf8(e.what());
}

} // namespace varnelo
