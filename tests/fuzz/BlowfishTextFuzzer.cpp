/*
 * Decodes and deciphers arbitrary bytes, which may fail but not crash, then checks that encoding
 * or enciphering those bytes can be undone exactly.
 */
#include "FuzzInput.h"
#include "crypto/Base64Text.h"
#include "crypto/BlowfishConstruction.h"

// The Base64 text form and the Blowfish construction behind enciphered strings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto key = crypto::BlowfishKey::fromPassword(QStringLiteral("fuzzing key"));
    const QByteArrayView input = fuzzBytes(data, size);
    const QByteArray bytes = crypto::fromBase64Text(input);
    crypto::blowfishDecrypt(bytes, *key);
    crypto::blowfishDecrypt(input, *key);
    FUZZ_CHECK(crypto::fromBase64Text(crypto::toBase64Text(input)) == input);
    // A fixed nonce makes the same input run the same way again, so a failure can be repeated.
    const QByteArray nonce(crypto::kBlowfishNonceSize, 'n');
    const QByteArray cipher = crypto::blowfishEncrypt(input, *key, [&] { return nonce; });
    FUZZ_CHECK(crypto::blowfishDecrypt(cipher, *key) == input);
    return 0;
}
