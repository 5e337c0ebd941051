/*
 * Parses the input's first bytes as a trailer and deciphers its start as a block.
 */
#include "FuzzInput.h"
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"

// The appended configuration: its trailer and its enciphered block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const config::KeyRing keys(config::BuildSettings::compiledIn());
    const QByteArrayView input = fuzzBytes(data, size);
    if (input.size() >= config::Trailer::kSize)
        config::Trailer::fromBytes(input.first(config::Trailer::kSize));
    // Longer input is cut and shorter input padded with zeros, so every input reaches the
    // decryption.
    QByteArray block = input.toByteArray().left(config::kConfigBlockSize);
    block.resize(config::kConfigBlockSize, '\0');
    config::DecryptConfigBlock(block, keys);
    return 0;
}
