#include "FuzzInput.h"
#include "app/core/AppendedConfig.h"
#include "app/core/BuildSettings.h"

// The appended configuration: its trailer and its enciphered block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const core::KeyRing keys(core::BuildSettings::compiledIn());
    const QByteArrayView input = fuzzBytes(data, size);
    if (input.size() >= core::Trailer::kSize)
        core::Trailer::fromBytes(input.first(core::Trailer::kSize));
    QByteArray block = input.toByteArray().left(core::kConfigBlockSize);
    block.resize(core::kConfigBlockSize, '\0');
    core::DecryptConfigBlock(block, keys);
    return 0;
}
