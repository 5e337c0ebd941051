/*
 * Computes SHA-256 as lower-case hex and recognises such digests in text. Bytes in memory go
 * through Qt in one call, while a file is read block by block into an OpenSSL context, so its size
 * does not affect memory use.
 */
#include "crypto/Sha256.h"

#include "os/SharedReadFile.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <memory>
#include <openssl/evp.h>

namespace crypto {

QString sha256Hex(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

base::Result<QString> sha256FileHex(const QString& fileName) {
    using R = base::Result<QString>;
    os::SharedReadFile file;
    if (!file.open(fileName))
        return R::failure(QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString()));
    // OpenSSL's digest: packages run to gigabytes, and it uses the CPU's SHA instructions.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return R::failure(QStringLiteral("SHA-256 is not available"));
    // One buffer of 1,048,576 bytes serves all reads.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.readNext(block.data(), block.size());
        if (got < 0)
            return R::failure(
                QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
        // Zero marks the end of the file and a negative count a failure, so a partly read file
        // never yields a digest.
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), block.constData(), static_cast<size_t>(got));
    }
    unsigned char digest[32];
    // EVP_DigestFinal_ex sets this to 32, which makes 64 hex digits.
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex());
}

// Upper-case digits pass too, while the functions above produce lower case, so a comparison with
// their results must ignore case.
bool isSha256Hex(const QString& text) {
    static const QRegularExpression hex64(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex64.match(text).hasMatch();
}

} // namespace crypto
