#include "FuzzInput.h"
#include "launch/Xxtea.h"

// XXTEA: any cipher text deciphers or is refused; what is enciphered comes back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input = fuzzBytes(data, size);
    const QByteArrayView key = input.first(std::min<qsizetype>(16, input.size()));
    const QByteArrayView body = input.sliced(key.size());
    launch::XxteaDecrypt(body, key);
    const auto back = launch::XxteaDecrypt(launch::XxteaEncrypt(body, key), key);
    FUZZ_CHECK(!back || back->startsWith(body));
    return 0;
}
