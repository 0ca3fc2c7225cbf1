/*
 * Only logs that the callback was cleared; no state is changed.
 */
#include "monitoring/VideoNavigationService.h"

#include "core/LogChannels.h"

namespace varnelo {

void VideoNavigationService::clearCallback() { logs::videoNavigationService(QStringLiteral("🧹 Callback cleared")); }

} // namespace varnelo
