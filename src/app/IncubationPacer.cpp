#include "app/IncubationPacer.h"

namespace varnelo {

void IncubationPacer::incubatingObjectCountChanged(int count)
{
    if (count > 0)
        scheduleStep();
}

// A queued call, not a timer: the step waits only for what is already in the event queue
// (input, a frame that is due), not for a time.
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
        scheduleStep();
}

} // namespace varnelo
