#pragma once
// Makes what QML creates asynchronously (a course row's list and its cards) a few milliseconds
// at a time, one step per turn of the event loop, so that a keystroke or a frame never waits
// long behind it. Qt's own controller gives a software-drawn window up to ten milliseconds at
// once, and a keystroke that came just then missed its frame.

#include <QObject>
#include <QQmlIncubationController>

namespace varnelo {

class IncubationPacer : public QObject, public QQmlIncubationController
{
    Q_OBJECT

public:
    // The time one step may take; an object already begun is finished, so a step can run over.
    static constexpr int kStepMs = 3;

    using QObject::QObject;

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void scheduleStep();
    void step();

    bool m_stepScheduled = false;
};

} // namespace varnelo
