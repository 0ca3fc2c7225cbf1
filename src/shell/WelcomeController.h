#pragma once
// The first screen: the logo fades in after 200 ms, and 3.5 s after the screen was created
// the login screen takes its place (unless the welcome screen has been closed by then).

#include "navigation/Navigator.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class Clock;

class WelcomeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator with its screen")
    // The fade itself (1500 ms, ease-in-out) is the screen's own animation.
    Q_PROPERTY(bool fadeStarted READ fadeStarted NOTIFY fadeStartedChanged)

public:
    static constexpr qint64 kFadeDelayMs = 200;
    static constexpr qint64 kFadeDurationMs = 1500;
    static constexpr qint64 kStayMs = 3500;

    WelcomeController(ScreenContext screen, Clock &clock, QObject *parent = nullptr);

    bool fadeStarted() const { return m_fadeStarted; }

Q_SIGNALS:
    void fadeStartedChanged();

private:
    void leave();

    ScreenContext m_screen;
    bool m_fadeStarted = false;
};

} // namespace varnelo
