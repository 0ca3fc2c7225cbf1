#pragma once
// Loads the graphics driver on a thread of its own while the main thread loads the screens.
// The scene graph loads it when it creates the window, which comes only after the QML of the
// first screen has loaded; with a software renderer the driver brings its shader compiler, a
// hundred milliseconds or so of one core's work in front of the first frame. Started here, the
// load overlaps the QML on the other core and the window finds the driver ready.

#include <QThread>

#include <memory>

namespace varnelo {

class GraphicsDriverPreloader
{
public:
    // Starts the load when the scene graph is to draw through OpenGL; needs the application
    // object (the platform's display connection).
    GraphicsDriverPreloader();
    // Waits for the load to end (long before any window closes).
    ~GraphicsDriverPreloader();

    GraphicsDriverPreloader(const GraphicsDriverPreloader &) = delete;
    GraphicsDriverPreloader &operator=(const GraphicsDriverPreloader &) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace varnelo
