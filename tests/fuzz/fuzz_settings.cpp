// A build's settings file as the build reads it. The extra CA file it may name is not read
// here: that is a file on disk, not the settings text.
#include "FuzzSupport.h"

#include "core/BuildSettings.h"

using namespace varnelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietLog();
    QString error;
    const std::optional<BuildSettings> settings =
        BuildSettings::fromJson(fuzz::bytes(data, size), QStringLiteral("/settings-dir"), &error);
    // A file is either read or refused with a reason.
    fuzz::check(settings || !error.isEmpty(), "a refused settings file has a reason");
    return 0;
}
