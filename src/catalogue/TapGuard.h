#pragma once
// Refuses a second tap for a while after an accepted one, so one double click cannot open a
// course twice. The wait runs on the injected clock; the guard's timer dies with the guard,
// so a card or screen that is gone before the wait ends is simply dropped.

#include <QObject>

namespace varnelo {

class Clock;

class TapGuard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

public:
    TapGuard(Clock &clock, qint64 holdMs, QObject *parent = nullptr);

    bool pending() const { return m_pending; }
    qint64 holdMs() const { return m_holdMs; }

    // True, and pending for holdMs, when no tap is pending; false otherwise.
    Q_INVOKABLE bool tryAccept();

Q_SIGNALS:
    void pendingChanged();

private:
    Clock &m_clock;
    qint64 m_holdMs;
    bool m_pending = false;
};

} // namespace varnelo
