#include "FuzzInput.h"
#include "update/FilePICConverter.h"

// Album pictures: any bytes decode or are refused, and a payload never holds
// more than the picture's pixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input = fuzzBytes(data, size);
    const auto payload = update::DecodePictureData(input);
    FUZZ_CHECK(!payload || payload->size() <= input.size());
    return 0;
}
