#pragma once
// The QML shell: one engine with the application's QML modules, the navigator handed to the
// window, and the window loaded. The application and the QML tests load the shell this way.

#include "app/IncubationPacer.h"

#include <QQmlApplicationEngine>

class QQuickWindow;

namespace varnelo {

class QmlNavigator;

class ShellLoader
{
public:
    // Loads the window and attaches the navigator to it; window() is null when that failed.
    explicit ShellLoader(QmlNavigator &navigator);
    ShellLoader(const ShellLoader &) = delete;
    ShellLoader &operator=(const ShellLoader &) = delete;

    QQuickWindow *window() const { return m_window; }

private:
    // Before the engine: it must outlive it.
    IncubationPacer m_incubation;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

} // namespace varnelo
