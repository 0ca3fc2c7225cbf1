/*
 * Answers questions about version, system and display from Qt's global application objects,
 * keeping no state, so each call reads the current values.
 */
#include "platform/PlatformInfo.h"

#include "core/Version.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWindow>
#include <stdexcept>

namespace varnelo {

QString QtPlatformInfo::packageVersion() const
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(version::kPackage) : version;
}

QString QtPlatformInfo::osVersion() const
{
    const QString version = QSysInfo::prettyProductName();
    if (version.isEmpty())
        throw std::runtime_error("operating system version unavailable");
    return version;
}

std::optional<DisplayView> QtPlatformInfo::firstView() const
{
    // Top-level windows exist only under a QGuiApplication; a console application or none at all
    // yields no view.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (!window->isVisible())
            continue;
        // Qt sizes are in logical pixels: 1280 by 720 at a ratio of 1.5 is reported as 1920 by
        // 1080 physical pixels.
        const double ratio = window->devicePixelRatio();
        return DisplayView{window->width() * ratio, window->height() * ratio, ratio};
    }
    return std::nullopt;
}

} // namespace varnelo
