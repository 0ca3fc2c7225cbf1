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
    // Without the caches connected, setting the record does not start the resume cache's own
    // refresh, so a test can drive the caches by hand (and count every request itself).
    explicit SessionFixture(ProtocolSetup setup = {}, bool connectCaches = true)
        : ProtocolFixture(setup)
        , storeInUse(setup.secureStore ? *setup.secureStore : static_cast<SecureStore &>(store))
        , preferencesInUse(setup.preferences ? *setup.preferences : static_cast<Preferences &>(preferences))
    {
        if (connectCaches)
            connectSession(appManager, {.resumeCache = &resumeCache, .lastPlayCache = &lastPlayCache});
    }

    MemorySecureStore store;
    SecureStore &storeInUse;
    SecureStorageService storage{storeInUse, clock};
    NetworkDebugger debugger{http, settings, apiConfig, clock};
    AuthService auth{http, apiConfig, deviceInfo, storage, debugger, clock};
    AppManager appManager{auth};
    MemoryPreferences preferences;
    Preferences &preferencesInUse;
    LastPlayAPI lastPlayApi{http, apiConfig, deviceInfo};
    LastPlayCache lastPlayCache{lastPlayApi, storage, appManager, clock};
    ResumeCacheManager resumeCache{lastPlayApi, appManager, preferencesInUse, clock};
};

} // namespace varnelo::test
