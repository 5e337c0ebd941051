#include "FuzzInput.h"
#include "app/core/BuildSettings.h"
#include "app/core/ServerListCache.h"

// The server list cache file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const core::KeyRing keys(core::BuildSettings::compiledIn());
    core::decodeServerListCache(fuzzBytes(data, size), keys);
    return 0;
}
