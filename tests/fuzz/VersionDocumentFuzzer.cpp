#include "FuzzInput.h"
#include "update/VersionCheck.h"

#include <QString>

// The downloader's version documents: any bytes give a version or an error,
// and a version never needs an update against itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto version = update::ReadVersionDocument(fuzzBytes(data, size).toByteArray());
    if (version && !version->isEmpty())
        FUZZ_CHECK(!update::CheckVersionNeedUpate(*version, *version));
    return 0;
}
