/*
 * Checks the MD5 helpers against stored vectors, against Qt's own hash and against the well-known
 * digest of a short text. The text helpers return a plain string, while the file helper returns a
 * result that is tested with ok() before its digest or error is read. The file tests work in a
 * temporary directory that is removed when the test ends.
 */
#include "crypto/MD5.h"

#include "support/Vectors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace crypto;

TEST(MD5, ReproducesTheTextVectors) {
    for (const auto& item : testsupport::vectors("md5")) {
        const QJsonObject v = item.toObject();
        const QString text = v[u"text"].toString();
        EXPECT_EQ(crypto::MD5LowerHex(text), v[u"MD5LowerHex"].toString()) << qPrintable(text);
        if (v[u"MD5UpperHex_cp936"].isString()) {
            EXPECT_EQ(crypto::MD5UpperHex(text), v[u"MD5UpperHex_cp936"].toString())
                << qPrintable(text);
        }
    }
}

TEST(MD5, AsciiTextDiffersOnlyInLetterCase) {
    const QString text = QStringLiteral("game_id=7&time=1700000000");
    EXPECT_EQ(crypto::MD5UpperHex(text), crypto::MD5LowerHex(text).toUpper());
    // Unequal digests here mean that the two functions turn non-ASCII text into different bytes,
    // so one cannot stand in for the other beyond ASCII.
    EXPECT_NE(crypto::MD5UpperHex(QStringLiteral("签名")),
              crypto::MD5LowerHex(QStringLiteral("签名")).toUpper());
}

TEST(MD5, FileDigestCoversWholeBlocksAndRemainders) {
    QTemporaryDir dir;
    for (const qint64 size : {qint64(0), qint64(1), kMD5FileBlockSize, 2 * kMD5FileBlockSize + 1}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // Multiples of 31 alone repeat every 256 bytes. The added i / 977 shifts the pattern: byte
        // 0 is 0 but byte 1024 is 1, so a block read twice or out of order is likelier to show.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 31 + i / 977);
        const QString path = dir.filePath(QStringLiteral("file%1").arg(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const auto digest = crypto::MD5FileHex(path);
        ASSERT_TRUE(digest.ok());
        EXPECT_EQ(*digest,
                  QString::fromLatin1(
                      QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper()))
            << size;
    }
}

TEST(MD5, FileDigestWorksWhileAnotherHandleWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.bin"));
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("abc");
    // QFile buffers what it writes. Without the flush the three bytes might not be in the file yet
    // when the digest is taken.
    writer.flush();
    const auto digest = crypto::MD5FileHex(path);
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(*digest, QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(MD5, MissingFileIsAnError) {
    const auto digest = crypto::MD5FileHex(QStringLiteral("/nonexistent/file.bin"));
    ASSERT_FALSE(digest.ok());
    EXPECT_TRUE(digest.error().contains(QLatin1String("/nonexistent/file.bin")));
}
