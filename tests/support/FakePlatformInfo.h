/*
 * Answers PlatformInfo queries from public fields read afresh on each call, so a test can change
 * them midway.
 */
#pragma once
// Fixed platform answers: no real window or package metadata exists in a unit test.

#include "platform/PlatformInfo.h"

#include <stdexcept>

namespace varnelo::test {

class FakePlatformInfo final : public PlatformInfo
{
public:
    QString version = QStringLiteral("1.7.0");
    QString os = QStringLiteral("Windows 10 Pro 22H2");
    std::optional<DisplayView> view = DisplayView{2560, 1600, 2.0};
    // While set, packageVersion() throws whatever version holds; failOs does the same for
    // osVersion().
    bool failVersion = false;
    bool failOs = false;

    QString packageVersion() const override
    {
        if (failVersion)
            throw std::runtime_error("package information unavailable");
        return version;
    }
    QString osVersion() const override
    {
        if (failOs)
            throw std::runtime_error("os version unavailable");
        return os;
    }
    // Has no failure flag: a test resets view to std::nullopt to answer without one.
    std::optional<DisplayView> firstView() const override { return view; }
};

} // namespace varnelo::test
