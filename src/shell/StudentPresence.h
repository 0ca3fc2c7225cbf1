#pragma once
// Signs that someone is at the computer: a key, a click, the wheel, a touch or a pointer that
// moved, anywhere in the application's windows. The window reports the pointer again without
// a movement as the picture changes under it; that is no sign. Installed as an event filter on
// the application; it only looks, never takes an event.

#include <QObject>
#include <QPointF>
#include <optional>

namespace varnelo {

class StudentPresence : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void activity();

private:
    std::optional<QPointF> m_lastPointer;
};

} // namespace varnelo
