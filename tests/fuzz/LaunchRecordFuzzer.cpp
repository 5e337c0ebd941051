/*
 * Deciphers the input as text, then parses its raw bytes as a record, so the parser is reached
 * even when deciphering fails.
 */
#include "FuzzInput.h"
#include "config/BuildSettings.h"
#include "launch/LaunchRecord.h"

// The launch record, as Base64 text and as its deciphered bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const config::KeyRing keys(config::BuildSettings::compiledIn());
    const QByteArrayView input = fuzzBytes(data, size);
    [[maybe_unused]] const auto decrypted = launch::DecryptLaunchRecord(input, keys);
    QByteArray record = input.toByteArray().left(launch::LaunchRecord::kSize);
    // Pads short input to the record's full size.
    record.resize(launch::LaunchRecord::kSize, '\0');
    launch::LaunchRecord::fromBytes(record);
    return 0;
}
