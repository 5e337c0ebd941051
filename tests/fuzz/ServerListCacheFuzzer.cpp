/*
 * Feeds arbitrary bytes to the server list cache decoder and drops the result, so only a crash
 * counts.
 */
#include "FuzzInput.h"
#include "config/BuildSettings.h"
#include "localsettings/ServerListCache.h"

// The server list cache file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const config::KeyRing keys(config::BuildSettings::compiledIn());
    localsettings::decodeServerListCache(fuzzBytes(data, size), keys);
    return 0;
}
