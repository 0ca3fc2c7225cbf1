#pragma once
// A click on the picture, told apart from a double click: the picture plays or pauses on a click
// and goes full screen (or leaves it) on a double click, and a double click must not pause and
// play again on the way. A first tap waits out the double-click time on the clock; a second tap
// within it makes the pair a double click.

#include "core/Clock.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class PictureTaps : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(varnelo::Clock *clock READ clock WRITE setClock NOTIFY clockChanged)
    // Milliseconds; the platform's double-click time unless set.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)

public:
    explicit PictureTaps(QObject *parent = nullptr);

    Clock *clock() const { return m_clock; }
    void setClock(Clock *clock);
    int interval() const { return m_interval; }
    void setInterval(int interval);

    // From the picture's TapHandler: each tap, and the second tap of a double tap.
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void doubleTapped();

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    void clockChanged();
    void intervalChanged();

private:
    QPointer<Clock> m_clock;
    QPointer<ClockTimer> m_pending;
    int m_interval;
};

} // namespace varnelo
