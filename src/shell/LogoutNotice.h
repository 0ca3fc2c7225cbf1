#pragma once
// Why the last forced logout happened and when, for the login screen that follows it: the
// notice of the forced logout is gone after a moment, so the student would otherwise find an
// empty login screen and never learn that another login (or the server) ended the session.
// Kept until the next login attempt.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace varnelo {

class Clock;

class LogoutNotice : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString reason; // the text the forced logout showed
        QDateTime at;   // local time it happened
    };

    explicit LogoutNotice(Clock &clock, QObject *parent = nullptr);

    // A forced logout has started with this reason, now.
    void record(const QString &reason);
    void clear();
    const std::optional<Entry> &last() const { return m_last; }

    // The line under the reason: "ออกจากระบบเมื่อ 15/01/2026 10:05".
    static QString timeText(const QDateTime &at);

Q_SIGNALS:
    void changed();

private:
    Clock &m_clock;
    std::optional<Entry> m_last;
};

} // namespace varnelo
