/*
 * Gives MD5 digests as hex text for strings and files. The two string functions differ in how
 * characters become bytes as well as in letter case, so outside ASCII their digests can differ and
 * one cannot stand in for the other. Files pass through one reused block, which keeps memory use
 * independent of their size.
 */
#include "crypto/MD5.h"

#include "os/AnsiCodec.h"
#include "os/SharedReadFile.h"

#include <QCryptographicHash>

namespace crypto {

namespace {

QByteArray md5(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

QString MD5LowerHex(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // U+00E9 becomes one '?', and a character stored as a surrogate pair becomes two.
        const char16_t unit = text[i].unicode();
        bytes[i] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return QString::fromLatin1(md5(bytes).toHex());
}

QString MD5UpperHex(const QString& text) {
    return QString::fromLatin1(md5(os::toAnsi(text)).toHex().toUpper());
}

base::Result<QString> MD5FileHex(const QString& fileName) {
    os::SharedReadFile file;
    if (!file.open(fileName))
        return base::Result<QString>::failure(
            QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(kMD5FileBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.readNext(block.data(), block.size());
        if (got < 0)
            return base::Result<QString>::failure(
                QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
        if (got == 0)
            break;
        // A read may fill only part of the block; the rest still holds older or uninitialised
        // bytes.
        hash.addData(QByteArrayView(block.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

} // namespace crypto
