#pragma once
// Whether the player's bar and speed control are shown over the picture. While the video plays
// they fade out after 3 s without pointer movement or a key, and come back at the next one; they
// never hide while a control of theirs has the keyboard, nor while the video is paused, waits or
// has not started. The countdown runs on the clock.

#include "core/Clock.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace varnelo {

class ControlsVisibility : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(varnelo::Clock *clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    // A control of the bar or the speed choice has the keyboard.
    Q_PROPERTY(bool keyboardInside READ keyboardInside WRITE setKeyboardInside NOTIFY keyboardInsideChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // How long the controls stay without pointer movement or a key; kHideAfterMs unless set.
    Q_PROPERTY(int hideAfterMs READ hideAfterMs WRITE setHideAfterMs NOTIFY hideAfterMsChanged)

public:
    static constexpr qint64 kHideAfterMs = 3000;

    using QObject::QObject;

    Clock *clock() const { return m_clock; }
    void setClock(Clock *clock);
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    bool keyboardInside() const { return m_keyboardInside; }
    void setKeyboardInside(bool inside);
    bool shown() const { return m_shown; }
    int hideAfterMs() const { return m_hideAfterMs; }
    void setHideAfterMs(int ms);

    // A key was pressed on the player.
    Q_INVOKABLE void activity();
    // The pointer is over the player at position (in the window): activity when it moved. The window reports the
    // pointer again as the picture changes under it; a pointer left still is not watching.
    Q_INVOKABLE void pointerAt(QPointF position);

Q_SIGNALS:
    void clockChanged();
    void playingChanged();
    void keyboardInsideChanged();
    void shownChanged();
    void hideAfterMsChanged();

private:
    void setShown(bool shown);
    // Shows the controls and starts the countdown again when they may hide.
    void restart();

    QPointer<Clock> m_clock;
    // Made with the clock and started again at each movement: the pointer moves many times a second.
    ClockTimer *m_countdown = nullptr;
    bool m_playing = false;
    bool m_keyboardInside = false;
    bool m_shown = true;
    std::optional<QPointF> m_pointer;
    int m_hideAfterMs = int(kHideAfterMs);
};

} // namespace varnelo
