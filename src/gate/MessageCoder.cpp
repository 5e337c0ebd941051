/*
 * Converts message headers to and from encrypted text. Encoding goes from the record's bytes
 * through zero filling to 32 bytes, AES and the six-bit codec; decoding takes the reverse path.
 * Both directions share one password, and setPassWord() rekeys the two contexts together, so a
 * header reads back correctly only under the password it was written with.
 */
#include "gate/MessageCoder.h"

#include "config/KeyRing.h"
#include "os/AnsiCodec.h"

#include <cstdio>
#include <cstdlib>
#include <openssl/evp.h>

namespace gate {

namespace {

constexpr qsizetype kBufferSize = 32;
constexpr qsizetype kAesBlock = 16;

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "fatal: %s\n", what);
    std::abort();
}

} // namespace

void MessageCoder::ContextDeleter::operator()(EVP_CIPHER_CTX* ctx) const {
    EVP_CIPHER_CTX_free(ctx);
}

MessageCoder::MessageCoder(const SixBitCodec& codec, const QByteArray& password)
    : m_codec(codec), m_ecKey128(EVP_CIPHER_CTX_new()), m_dcKey128(EVP_CIPHER_CTX_new()) {
    if (!m_ecKey128 || !m_dcKey128)
        fatal("out of memory for AES contexts");
    m_password = password;
    m_password.append('\0'); // differs from every password, so the setter always derives keys
    setPassWord(password);
}

MessageCoder::~MessageCoder() = default;

void MessageCoder::setPassWord(const QByteArray& password) {
    if (password == m_password)
        return;
    m_password = password;
    QByteArray key = password.left(kAesBlock);
    key.resize(kAesBlock, '\0');
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    // Padding must stay off: with it, OpenSSL would hold back the last block when decrypting, and
    // the length check in runBlocks() would abort the program.
    if (!EVP_CipherInit_ex2(m_ecKey128.get(), EVP_aes_128_ecb(), keyBytes, nullptr, 1, nullptr) ||
        !EVP_CipherInit_ex2(m_dcKey128.get(), EVP_aes_128_ecb(), keyBytes, nullptr, 0, nullptr) ||
        !EVP_CIPHER_CTX_set_padding(m_ecKey128.get(), 0) ||
        !EVP_CIPHER_CTX_set_padding(m_dcKey128.get(), 0))
        fatal("AES-128 key setup failed");
}

QByteArray MessageCoder::runBlocks(QByteArray buffer, const Context& context) const {
    // ECB over both halves is exactly "each block on its own".
    int written = 0;
    // The buffer is this call's own copy and can be overwritten in place. Whole ECB blocks leave
    // no state in the context, so it serves call after call without a new key setup.
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    if (!EVP_CipherUpdate(context.get(), bytes, &written, bytes, kBufferSize) ||
        written != kBufferSize)
        fatal("AES-128 block operation failed");
    return buffer;
}

MessageHeader MessageCoder::DecodeMessage(QByteArrayView text) const {
    QByteArray buffer = m_codec.decode(text).left(kBufferSize);
    // Short or empty text is filled up, not refused, so the caller gets a header in every case.
    buffer.resize(kBufferSize, '\0');
    return MessageHeader::fromBytes(runBlocks(buffer, m_dcKey128));
}

QByteArray MessageCoder::EncodeMessage(const MessageHeader& message) const {
    QByteArray buffer = message.toBytes();
    buffer.resize(kBufferSize, '\0');
    // 32 bytes make ten full groups of three and one of two: 11 * 4 = 44 characters, the last one
    // '='.
    return m_codec.encode(runBlocks(buffer, m_ecKey128));
}

void MessageCoder::SetMessagePassword(const QString& keyText, const config::KeyRing& keys) {
    const QString password = keys.MasterDecryptString(os::toAnsi(keyText));
    if (!password.isEmpty())
        setPassWord(os::toAnsi(password));
}

} // namespace gate
