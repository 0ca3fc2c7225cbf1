#pragma once
// The session and resume services on top of the protocol fixture, with in-memory stores.

#include "app/SessionWiring.h"
#include "resume/LastPlayAPI.h"
#include "resume/LastPlayCache.h"
#include "resume/ResumeCacheManager.h"
#include "session/AppManager.h"
#include "session/AuthService.h"
#include "session/NetworkDebugger.h"
#include "session/SecureStorageService.h"
#include "support/MemoryPreferences.h"
#include "support/MemorySecureStore.h"
#include "support/ProtocolFixture.h"

namespace varnelo::test {

struct SessionFixture : ProtocolFixture
{
    MemorySecureStore store;
    SecureStorageService secure{store, clock};
    NetworkDebugger debugger{http, settings, apiConfig, clock};
    AuthService auth{http, apiConfig, deviceInfo, secure, debugger, clock};
    AppManager appManager{auth};
    LastPlayAPI api{http, apiConfig, deviceInfo};
    MemoryPreferences preferences;
    LastPlayCache cache{api, secure, appManager, clock};
    ResumeCacheManager resume{api, appManager, preferences, clock};

    // Without the caches connected, setting the record does not start the resume cache's own
    // refresh, so a test can drive the caches by hand.
    explicit SessionFixture(bool connectCaches = true)
    {
        if (connectCaches)
            connectSession(appManager, {.resumeCache = &resume, .lastPlayCache = &cache});
    }
};

} // namespace varnelo::test
