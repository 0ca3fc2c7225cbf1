#pragma once
// Where the video screens' navigation callbacks would be registered. This client registers
// none: a video screen needs no callback of its own, since the forced logout leaves any screen
// through the navigator. What remains is the disposed screen's notice in the log.

namespace varnelo {

class VideoNavigationService
{
public:
    void clearCallback();
};

} // namespace varnelo
