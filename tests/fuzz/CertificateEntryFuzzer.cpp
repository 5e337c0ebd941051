#include "FuzzInput.h"
#include "config/AppendedConfig.h"

// The certificate table entry of a PE image's headers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView image = fuzzBytes(data, size);
    const config::CertificateEntry entry = config::ReadCertificateEntry(image);
    // Only an image with both signatures names a table.
    if (!image.startsWith("MZ") || !image.contains(QByteArrayView("PE\0\0", 4)))
        FUZZ_CHECK(entry.offset == 0 && entry.size == 0);
    return 0;
}
