/*
 * Holds a first tap back on a clock timer and turns it into clicked() when the time runs out, or
 * drops it when doubleTapped() comes first.
 */
#include "player/PictureTaps.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace varnelo {

PictureTaps::PictureTaps(QObject *parent)
    : QObject(parent)
    , m_interval(QGuiApplication::styleHints()->mouseDoubleClickInterval())
{ }

void PictureTaps::setClock(Clock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    Q_EMIT clockChanged();
}

void PictureTaps::setInterval(int interval)
{
    if (m_interval == interval || interval < 0)
        return;
    m_interval = interval;
    Q_EMIT intervalChanged();
}

void PictureTaps::tapped()
{
    if (m_pending)
        return; // the second tap of a double tap: doubleTapped() follows
    if (!m_clock) {
        Q_EMIT clicked();
        return;
    }
    m_pending = m_clock->after(m_interval, this, [this] {
        m_pending.clear();
        Q_EMIT clicked();
    });
}

void PictureTaps::doubleTapped()
{
    if (ClockTimer *pending = m_pending.data()) {
        pending->stop();
        pending->deleteLater();
    }
    // deleteLater() leaves the timer alive until the event loop runs; a pointer still set would
    // make tapped() ignore the next tap.
    m_pending.clear();
    Q_EMIT doubleClicked();
}

} // namespace varnelo
