#include "FuzzInput.h"
#include "app/core/Base64Text.h"
#include "app/core/BlowfishConstruction.h"

// The Base64 text form and the Blowfish construction behind enciphered strings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto key = core::BlowfishKey::fromPassword(QStringLiteral("fuzzing key"));
    const QByteArrayView input = fuzzBytes(data, size);
    const QByteArray bytes = core::fromBase64Text(input);
    core::blowfishDecrypt(bytes, *key);
    core::blowfishDecrypt(input, *key);
    FUZZ_CHECK(core::fromBase64Text(core::toBase64Text(input)) == input);
    const QByteArray nonce(core::kBlowfishNonceSize, 'n');
    const QByteArray cipher = core::blowfishEncrypt(input, *key, [&] { return nonce; });
    FUZZ_CHECK(core::blowfishDecrypt(cipher, *key) == input);
    return 0;
}
