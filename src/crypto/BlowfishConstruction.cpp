/*
 * Encrypts and decrypts byte strings with Blowfish, building the chaining modes by hand over
 * OpenSSL's single-block operation. Length picks the path: a message under one block goes through
 * cfb8, a longer one through block chaining with a stolen tail. blowfishEncrypt writes the nonce
 * first and blowfishDecrypt reads it back as the IV, so both must derive the same path from the
 * body's length. A failing OpenSSL call aborts the process instead of returning an error.
 */
#include "crypto/BlowfishConstruction.h"

#include "crypto/TextBytes.h"
#include "os/SecureRandom.h"

#include <QCryptographicHash>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace crypto {

namespace {

constexpr qsizetype kBlock = 8;
using Block = std::array<unsigned char, kBlock>;

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "fatal: %s\n", what);
    std::abort();
}

// Blowfish lives in OpenSSL's legacy provider; a library context of our own
// keeps that provider out of the process-wide default context.
const EVP_CIPHER* blowfishEcb() {
    // The static runs its initializer once, even with concurrent first calls. Context and cipher
    // are kept until the process ends, because each later BlockCipher uses them.
    static const EVP_CIPHER* const cipher = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context || !OSSL_PROVIDER_load(context, "legacy"))
            fatal("OpenSSL's legacy provider (Blowfish) cannot be loaded");
        const EVP_CIPHER* found = EVP_CIPHER_fetch(context, "BF-ECB", nullptr);
        if (!found)
            fatal("OpenSSL offers no BF-ECB");
        return found;
    }();
    return cipher;
}

// One direction of the raw block cipher under one key.
class BlockCipher {
public:
    // The order matters: the cipher is chosen without a key, then the key length is set, and only
    // then are the key bytes given, so the key schedule covers the real length and not the
    // cipher's default. Padding is off so that one block in gives exactly one block out.
    BlockCipher(const BlowfishKey& key, bool encrypt) : m_ctx(EVP_CIPHER_CTX_new()) {
        const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.bytes().constData());
        if (!m_ctx ||
            !EVP_CipherInit_ex2(m_ctx, blowfishEcb(), nullptr, nullptr, encrypt, nullptr) ||
            !EVP_CIPHER_CTX_set_key_length(m_ctx, static_cast<int>(key.bytes().size())) ||
            !EVP_CipherInit_ex2(m_ctx, nullptr, keyBytes, nullptr, encrypt, nullptr) ||
            !EVP_CIPHER_CTX_set_padding(m_ctx, 0))
            fatal("Blowfish key setup failed");
    }
    ~BlockCipher() { EVP_CIPHER_CTX_free(m_ctx); }
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;

    Block apply(const Block& in) const {
        Block out{};
        int written = 0;
        if (!EVP_CipherUpdate(m_ctx, out.data(), &written, in.data(), kBlock) || written != kBlock)
            fatal("Blowfish block operation failed");
        return out;
    }

private:
    EVP_CIPHER_CTX* m_ctx;
};

// The caller must guarantee eight readable bytes at the offset; no bounds are checked here.
Block blockAt(QByteArrayView bytes, qsizetype offset) {
    Block block{};
    std::memcpy(block.data(), bytes.data() + offset, kBlock);
    return block;
}

Block xorBlocks(Block a, const Block& b) {
    for (qsizetype i = 0; i < kBlock; ++i)
        a[i] ^= b[i];
    return a;
}

void append(QByteArray& out, const unsigned char* bytes, qsizetype count) {
    out.append(reinterpret_cast<const char*>(bytes), count);
}

// Each byte is XORed with the first byte of the encrypted register, which then shifts by one and
// takes in the ciphertext byte. Both directions therefore need the encrypting cipher, and differ
// only in whether the ciphertext is the input or the output.
QByteArray cfb8(QByteArrayView body, const Block& iv, const BlockCipher& encryptor, bool decrypt) {
    QByteArray out;
    out.reserve(body.size());
    Block reg = iv;
    for (char byte : body) {
        const auto in = static_cast<unsigned char>(byte);
        const auto outByte = static_cast<unsigned char>(in ^ encryptor.apply(reg)[0]);
        const unsigned char cipherByte = decrypt ? in : outByte;
        std::memmove(reg.data(), reg.data() + 1, kBlock - 1);
        reg[kBlock - 1] = cipherByte;
        out.append(static_cast<char>(outByte));
    }
    return out;
}

} // namespace

std::optional<BlowfishKey> BlowfishKey::fromPassword(const QString& password) {
    if (password.isEmpty())
        return std::nullopt;
    const QByteArray utf16le = utf16leBytes(password);
    // 56 bytes are 28 UTF-16 units; a password of 29 units makes 58 bytes and is replaced by its
    // 20-byte digest.
    if (utf16le.size() <= 56)
        return BlowfishKey(utf16le);
    return BlowfishKey(QCryptographicHash::hash(utf16le, QCryptographicHash::Sha1));
}

QByteArray systemNonce() {
    return os::randomBytes(kBlowfishNonceSize);
}

QByteArray blowfishEncrypt(QByteArrayView plain, const BlowfishKey& key, const NonceSource& nonce) {
    if (plain.isEmpty())
        return {};
    const QByteArray nonceBytes = nonce();
    // A nonce source must return exactly eight bytes, since blockAt copies that many.
    Q_ASSERT(nonceBytes.size() == kBlock);
    const Block iv = blockAt(nonceBytes, 0);
    const BlockCipher encryptor(key, true);

    QByteArray out;
    out.reserve(kBlock + plain.size());
    append(out, iv.data(), kBlock);
    if (plain.size() < kBlock)
        return out + cfb8(plain, iv, encryptor, false);

    const qsizetype fullBlocks = plain.size() / kBlock;
    const qsizetype tail = plain.size() % kBlock;
    Block chain = iv;
    // The last full block stays out of the loop because a tail needs its cipher whole. With 20
    // bytes, fullBlocks is 2 and tail is 4, so one block is chained here.
    for (qsizetype i = 0; i < fullBlocks - 1; ++i) {
        chain = encryptor.apply(xorBlocks(blockAt(plain, i * kBlock), chain));
        append(out, chain.data(), kBlock);
    }
    const Block last = encryptor.apply(xorBlocks(blockAt(plain, (fullBlocks - 1) * kBlock), chain));
    if (tail == 0) {
        append(out, last.data(), kBlock);
        return out;
    }
    // Ciphertext stealing: the tail borrows the end of the last block's cipher.
    Block stolen = last;
    // For 20 bytes, the four tail bytes are followed by bytes 4 to 7 of last. The result is
    // chained to the block before last, and x goes out ahead of the first four bytes of last: 8 +
    // 8 + 4 = 20.
    std::memcpy(stolen.data(), plain.data() + fullBlocks * kBlock, tail);
    const Block x = encryptor.apply(xorBlocks(stolen, chain));
    append(out, x.data(), kBlock);
    append(out, last.data(), tail);
    return out;
}

QByteArray blowfishDecrypt(QByteArrayView cipher, const BlowfishKey& key) {
    if (cipher.size() <= kBlock)
        return {};
    const Block iv = blockAt(cipher, 0);
    const QByteArrayView body = cipher.sliced(kBlock);
    if (body.size() < kBlock)
        return cfb8(body, iv, BlockCipher(key, true), true);

    const BlockCipher decryptor(key, false);
    const qsizetype fullBlocks = body.size() / kBlock;
    const qsizetype tail = body.size() % kBlock;
    QByteArray out;
    out.reserve(body.size());
    Block chain = iv;
    // With a tail, the final full block and the tail were written in swapped order and cannot be
    // chained. A 20-byte body chains one block, finds x at offset 8 and the stolen head at 16.
    const qsizetype chained = tail == 0 ? fullBlocks : fullBlocks - 1;
    for (qsizetype i = 0; i < chained; ++i) {
        const Block c = blockAt(body, i * kBlock);
        const Block p = xorBlocks(decryptor.apply(c), chain);
        append(out, p.data(), kBlock);
        chain = c;
    }
    if (tail == 0)
        return out;
    const Block x = blockAt(body, chained * kBlock);
    // z holds the plain tail followed by the end of the stolen block's cipher. Joined with the
    // head from the input, that end rebuilds the whole cipher block, whose plaintext comes before
    // the tail.
    const Block z = xorBlocks(decryptor.apply(x), chain);
    Block last = z; // C' = stolen head followed by the end of Z
    std::memcpy(last.data(), body.data() + (chained + 1) * kBlock, tail);
    const Block p = xorBlocks(decryptor.apply(last), chain);
    append(out, p.data(), kBlock);
    append(out, z.data(), tail);
    return out;
}

} // namespace crypto
