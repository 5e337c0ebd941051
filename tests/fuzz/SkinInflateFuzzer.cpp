#include "FuzzInput.h"
#include "skin/SkinData.h"

// The zlib inflate of packed skins, with a small limit on what it may grow to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr qint64 kLimit = 1 << 20;
    const auto inflated = ui::inflateZlib(fuzzBytes(data, size), kLimit);
    FUZZ_CHECK(!inflated || inflated->size() <= kLimit);
    return 0;
}
