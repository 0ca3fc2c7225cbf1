#include "app/IncubationPacer.h"

#include <QQuickWindow>

namespace varnelo {

void IncubationPacer::followFrames(QQuickWindow *window)
{
    m_window = window;
    // Queued: the step comes after the frame is done, also where the frame is drawn on another
    // thread.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (incubatingObjectCount() > 0)
                scheduleStep();
        },
        Qt::QueuedConnection);
}

void IncubationPacer::incubatingObjectCountChanged(int count)
{
    if (count > 0)
        more();
}

// What is left waits for the next frame, or for the next turn of the event loop where there is
// no frame to wait for.
void IncubationPacer::more()
{
    if (m_window && m_window->isExposed())
        m_window->update();
    else
        scheduleStep();
}

// A queued call, not a timer: the step waits only for what is already in the event queue, not
// for a time.
void IncubationPacer::scheduleStep()
{
    if (m_stepScheduled)
        return;
    m_stepScheduled = true;
    QMetaObject::invokeMethod(this, &IncubationPacer::step, Qt::QueuedConnection);
}

void IncubationPacer::step()
{
    m_stepScheduled = false;
    incubateFor(kStepMs);
    if (incubatingObjectCount() > 0)
        more();
}

} // namespace varnelo
