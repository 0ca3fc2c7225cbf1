#pragma once
// Makes what QML creates asynchronously (a course row's list and its cards) a few milliseconds
// at a time, so that a keystroke or a frame never waits long behind it. Qt's own controller
// gives a software-drawn window up to ten milliseconds at once, whenever its timer fires, and a
// keystroke that came just then missed its frame.
//
// Once it follows a window, it takes one step right after each frame the window draws and then
// asks for the next frame: a frame that is due never waits for more than the one step already
// begun. Without a window to follow (or while it is not shown) it takes one step per turn of
// the event loop.

#include <QObject>
#include <QPointer>
#include <QQmlIncubationController>

class QQuickWindow;

namespace varnelo {

class IncubationPacer : public QObject, public QQmlIncubationController
{
    Q_OBJECT

public:
    // The time one step may take; an object already begun is finished, so a step can run over.
    static constexpr int kStepMs = 3;

    using QObject::QObject;

    void followFrames(QQuickWindow *window);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void more();
    void scheduleStep();
    void step();

    QPointer<QQuickWindow> m_window;
    bool m_stepScheduled = false;
};

} // namespace varnelo
