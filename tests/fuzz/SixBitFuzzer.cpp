/*
 * Decodes arbitrary bytes in two ways for crashes alone, then checks that encoding and decoding
 * the same bytes gives them back unchanged.
 */
#include "FuzzInput.h"
#include "config/BuildSettings.h"
#include "gate/SixBitCodec.h"

// The gate's 6-bit text encoding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const gate::SixBitCodec codec(config::BuildSettings::compiledIn().GateAlphabet);
    const QByteArrayView input = fuzzBytes(data, size);
    codec.decode(input);
    codec.DecodeString(input);
    FUZZ_CHECK(codec.decode(codec.encode(input)) == input);
    return 0;
}
