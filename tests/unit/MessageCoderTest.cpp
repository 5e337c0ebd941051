/*
 * Checks how a message header becomes encrypted six-bit text and is read back. A coder joins a
 * codec, built here from the compiled-in alphabet, with a password, and both ends need a matching
 * pair to understand each other. Stored vectors pin the decoding down first. The later tests then
 * play encoding and decoding against each other to probe the key length, short and overlong text,
 * and a change of password.
 */
#include "gate/MessageCoder.h"

#include "config/KeyRing.h"
#include "support/Vectors.h"

#include <gtest/gtest.h>

using namespace gate;

namespace {

const config::BuildSettings& settings() {
    return config::BuildSettings::compiledIn();
}
SixBitCodec codec() {
    return SixBitCodec(settings().GateAlphabet);
}

} // namespace

TEST(MessageCoder, ReproducesTheHeaderVectors) {
    for (const auto& item : testsupport::vectors("gate_headers")) {
        const QJsonObject v = item.toObject();
        const MessageCoder coder(codec(), v[u"password"].toString().toLatin1());
        const QByteArray text = v[u"text"].toString().toLatin1();
        const MessageHeader m = coder.DecodeMessage(text);
        EXPECT_EQ(m.Recog, v[u"Recog"].toInt()) << text.constData();
        EXPECT_EQ(m.Ident, v[u"Ident"].toInt());
        EXPECT_EQ(m.Param, v[u"Param"].toInt());
        EXPECT_EQ(m.Tag, v[u"Tag"].toInt());
        EXPECT_EQ(m.Series, v[u"Series"].toInt());
    }
}

TEST(MessageCoder, EncodeMessageIsReadBackByDecodeMessage) {
    const MessageCoder coder(codec(), settings().GateDefaultPassword);
    // The values sit at the edges: -3 comes back only if the sign of Recog survives, and 65535 is
    // the largest number that 16 unsigned bits hold.
    const MessageHeader message{-3, 509, 1, 65535, 42};
    const QByteArray text = coder.EncodeMessage(message);
    EXPECT_EQ(text.size(), MessageCoder::kHeaderTextSize);
    EXPECT_EQ(coder.DecodeMessage(text), message);
    EXPECT_EQ(coder.DecodeMessage2(coder.EncodeMessage2(message)), message);
}

TEST(MessageCoder, KeyIsTheFirstSixteenBytesOfThePassword) {
    // The first two passwords agree in 0123456789abcdef and part at byte 17, while the third
    // already differs in byte 16. Together they show that the key takes exactly sixteen bytes.
    const MessageCoder sender(codec(), "0123456789abcdefXYZ");
    const MessageCoder sameStart(codec(), "0123456789abcdefOTHER");
    const MessageCoder other(codec(), "0123456789abcdeZ");
    const MessageHeader message{7, 505, 2, 3, 4};
    const QByteArray text = sender.EncodeMessage(message);
    EXPECT_EQ(sameStart.DecodeMessage(text), message);
    EXPECT_NE(other.DecodeMessage(text), message);
}

TEST(MessageCoder, ShortHeaderTextIsZeroFilledBeforeDecryption) {
    const MessageCoder coder(codec(), settings().GateDefaultPassword);
    // At six bits a character, 24 characters carry 18 bytes, which is enough for one 16-byte
    // block.
    const QByteArray full = coder.EncodeMessage({1, 2, 3, 4, 5});
    // Only the first AES block is needed for bytes 0 to 11.
    EXPECT_EQ(coder.DecodeMessage(full.left(24)), coder.DecodeMessage(full));
    EXPECT_EQ(coder.DecodeMessage(QByteArray(full + "junkjunk")), coder.DecodeMessage(full));
}

TEST(MessageCoder, ServerKeyTextReplacesThePasswordUnlessEmpty) {
    const config::KeyRing keys(settings());
    MessageCoder coder(codec(), settings().GateDefaultPassword);
    // The server's key arrives encrypted, so the test encrypts it with the same key ring that the
    // coder is given to recover it.
    coder.SetMessagePassword(
        QString::fromLatin1(keys.MasterEncryptString(QStringLiteral("server-key-1"))), keys);
    EXPECT_EQ(coder.PassWord(), "server-key-1");
    coder.SetMessagePassword(QString(), keys);
    EXPECT_EQ(coder.PassWord(), "server-key-1");
    coder.setPassWord("server-key-1");
    EXPECT_EQ(coder.PassWord(), "server-key-1");
}
