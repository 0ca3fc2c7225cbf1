#pragma once
// The shell's window at a size, shown (offscreen in the screen tests); a test cannot go on
// without it, so a shell that does not load or show ends the test program.

#include "app/ShellLoader.h"

#include <QQuickWindow>
#include <QTest>

namespace varnelo::test {

inline QQuickWindow *showShell(const ShellLoader &shell, QSize size, bool activate = false)
{
    QQuickWindow *window = shell.window();
    if (!window)
        qFatal("the shell did not load");
    window->resize(size);
    if (activate)
        window->requestActivate();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the shell is not shown");
    return window;
}

} // namespace varnelo::test
