/*
 * Decides when player controls are shown: any activity shows them, and a countdown hides them
 * again while playback runs and the keyboard focus is elsewhere. Setters and input all lead to
 * restart, and the timer's time-out is the one path that hides.
 */
#include "player/ControlsVisibility.h"

namespace varnelo {

void ControlsVisibility::setClock(Clock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    // Deleting the old timer also drops its connection, so a countdown on the previous clock
    // cannot hide the controls.
    delete m_countdown;
    m_countdown = nullptr;
    if (clock) {
        m_countdown = clock->createTimer(this);
        m_countdown->setSingleShot(true);
        connect(m_countdown, &ClockTimer::timeout, this, [this] { setShown(false); });
    }
    Q_EMIT clockChanged();
    restart();
}

void ControlsVisibility::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged();
    restart();
}

void ControlsVisibility::setKeyboardInside(bool inside)
{
    if (m_keyboardInside == inside)
        return;
    m_keyboardInside = inside;
    Q_EMIT keyboardInsideChanged();
    restart();
}

void ControlsVisibility::setHideAfterMs(int ms)
{
    if (m_hideAfterMs == ms || ms <= 0)
        return;
    m_hideAfterMs = ms;
    Q_EMIT hideAfterMsChanged();
    restart();
}

void ControlsVisibility::activity() { restart(); }

void ControlsVisibility::pointerAt(QPointF position)
{
    // Ignores movement under one pixel: from (10, 10) to (10.4, 10.4) is 0.8. The stored position
    // stays put, so slow drift adds up until it counts.
    if (m_pointer && (*m_pointer - position).manhattanLength() < 1)
        return;
    m_pointer = position;
    restart();
}

void ControlsVisibility::restart()
{
    setShown(true);
    if (!m_countdown)
        return;
    // Paused, or with the keyboard inside, the controls stay up until a later restart starts the
    // countdown.
    if (!m_playing || m_keyboardInside)
        m_countdown->stop();
    else
        m_countdown->start(m_hideAfterMs);
}

void ControlsVisibility::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

} // namespace varnelo
