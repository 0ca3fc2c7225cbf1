#include "shell/StudentPresence.h"

#include <QMouseEvent>

namespace varnelo {

bool StudentPresence::eventFilter(QObject *, QEvent *event)
{
    // An event reaches the filter for the window and again for the item it is sent to; a
    // second sign changes nothing, and the copy of a pointer movement is at the same place.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        Q_EMIT activity();
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove: {
        const QPointF at = static_cast<QSinglePointEvent *>(event)->globalPosition();
        if (m_lastPointer && *m_lastPointer != at)
            Q_EMIT activity();
        m_lastPointer = at;
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace varnelo
