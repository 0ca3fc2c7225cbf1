#pragma once
// What the platform tells about the running application, the system and the display.
// Production reads Qt; tests give fixed answers.

#include <QString>
#include <optional>

namespace varnelo {

struct DisplayView
{
    double physicalWidth = 0;
    double physicalHeight = 0;
    double devicePixelRatio = 1;
};

class PlatformInfo
{
public:
    virtual ~PlatformInfo() = default;
    // The running application's package version ("1.7.0"); throws when it cannot be read.
    virtual QString packageVersion() const = 0;
    // The operating system's version text; throws when it cannot be read.
    virtual QString osVersion() const = 0;
    // The first display view (the application's window), or nothing when there is none.
    virtual std::optional<DisplayView> firstView() const = 0;
};

// Reads the version the build stamped in, QSysInfo and the first top-level window.
class QtPlatformInfo final : public PlatformInfo
{
public:
    QString packageVersion() const override;
    QString osVersion() const override;
    std::optional<DisplayView> firstView() const override;
};

} // namespace varnelo
