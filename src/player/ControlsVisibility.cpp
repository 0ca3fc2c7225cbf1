#include "player/ControlsVisibility.h"

namespace varnelo {

void ControlsVisibility::setClock(Clock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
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
    if (m_pointer && (*m_pointer - position).manhattanLength() < 1)
        return;
    m_pointer = position;
    restart();
}

void ControlsVisibility::restart()
{
    if (ClockTimer *countdown = m_countdown.data()) {
        countdown->stop();
        countdown->deleteLater();
    }
    m_countdown.clear();
    setShown(true);
    if (!m_playing || m_keyboardInside || !m_clock)
        return;
    m_countdown = m_clock->after(m_hideAfterMs, this, [this] {
        m_countdown.clear();
        setShown(false);
    });
}

void ControlsVisibility::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

} // namespace varnelo
