#pragma once

#include "gate/MessageHeader.h"
#include "gate/SixBitCodec.h"

#include <QByteArray>
#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace config {
class KeyRing;
}

namespace gate {

// Reads (and, for the tools and the test gate, writes) the AES-128 encrypted
// headers of gate messages. The key is the first 16 bytes of the password,
// zero-padded.
class MessageCoder {
public:
    MessageCoder(const SixBitCodec& codec, const QByteArray& password);
    ~MessageCoder();
    MessageCoder(const MessageCoder&) = delete;
    MessageCoder& operator=(const MessageCoder&) = delete;

    const QByteArray& PassWord() const { return m_password; }
    void setPassWord(const QByteArray& password);

    // The text is decoded into 32 zero-filled bytes (extra bytes dropped),
    // each 16-byte half decrypted on its own; bytes 0 to 11 are the header.
    MessageHeader DecodeMessage(QByteArrayView text) const;
    TDefaultMessage2 DecodeMessage2(QByteArrayView text) const { return DecodeMessage(text); }
    // 44 characters that DecodeMessage reads back; bytes 12 to 31 are zero.
    QByteArray EncodeMessage(const MessageHeader& message) const;
    QByteArray EncodeMessage2(const TDefaultMessage2& message) const {
        return EncodeMessage(message);
    }

    // Deciphers a server's key text with MasterKey and makes it the password;
    // a key text that deciphers to nothing leaves the password unchanged.
    void SetMessagePassword(const QString& keyText, const config::KeyRing& keys);

    static constexpr qsizetype kHeaderTextSize = 44;

private:
    struct ContextDeleter {
        void operator()(EVP_CIPHER_CTX* ctx) const;
    };
    using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

    QByteArray runBlocks(QByteArray buffer, const Context& context) const;

    SixBitCodec m_codec;
    QByteArray m_password;
    Context m_ecKey128;
    Context m_dcKey128;
};

} // namespace gate
