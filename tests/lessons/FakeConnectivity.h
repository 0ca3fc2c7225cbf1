#pragma once
// The system's connection report, told by the test.

#include "platform/Connectivity.h"

#include <stdexcept>

namespace varnelo::test {

class FakeConnectivity final : public Connectivity
{
public:
    QList<ConnectionKind> kinds{ConnectionKind::Wifi};
    bool fail = false;

    QList<ConnectionKind> current() const override
    {
        if (fail)
            throw std::runtime_error("connectivity service unavailable");
        return kinds;
    }
    void report(QList<ConnectionKind> now)
    {
        kinds = now;
        Q_EMIT changed(now);
    }
};

} // namespace varnelo::test
