/*
 * Checks the decoder that takes a payload out of the pixels of a 24-bit BMP. A builder makes
 * pictures with a chosen width, row order, stated length and number of spare rows, and the decoder
 * must return the payload without row padding. A stated length that is too large is cut to what
 * the picture holds, and one of zero or less gives an empty payload. Damaged or unsuitable
 * pictures are refused with an error.
 */
#include "support/BmpPicture.h"
#include "update/FilePICConverter.h"

#include <QList>
#include <gtest/gtest.h>

using testsupport::BmpPicture;
using update::DecodePictureData;

namespace {

// Values stay between 0 and 199, so payload bytes cannot be confused with the filler byte 0xF1
// (241).
QByteArray counting(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 200);
    return bytes;
}

struct PayloadCase {
    const char* name;
    BmpPicture picture;
    QByteArray expected;
};

} // namespace

TEST(PictureDecoderTest, ReadsThePayloadFromTheTopRowWhateverTheRowOrderAndLength) {
    const QByteArray payload = counting(100);
    // Width 5: 15 colour bytes and one byte of padding per stored row.
    const QList<PayloadCase> cases = {
        {"bottom-up, odd width", {payload, 5, false}, payload},
        {"top-down, odd width", {payload, 5, true}, payload},
        {"width with no padding", {payload, 4, false}, payload},
        {"one row holds it all", {counting(7), 5, false}, counting(7)},
        {"length shorter than the top row", {payload, 5, false, 4}, payload.first(4)},
        {"length ends inside a later row", {payload, 5, true, 40}, payload.first(40)},
        {"zero length", {payload, 5, false, 0}, {}},
        {"negative length", {payload, 5, false, -5}, {}},
        // 106 bytes fill 8 rows of 15; two spare rows follow: 10 rows in all.
        {"length beyond the picture",
         {payload, 5, false, 0x7fffffff, 2},
         payload + QByteArray(10 * 15 - 6 - 100, '\xF1')},
    };
    for (const PayloadCase& c : cases) {
        const auto decoded = DecodePictureData(c.picture.build());
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error().toStdString();
        EXPECT_EQ(*decoded, c.expected) << c.name;
    }
}

TEST(PictureDecoderTest, RefusesPicturesThatCannotCarryAPayload) {
    const QByteArray good = BmpPicture{counting(50), 5}.build();
    // In a BMP, byte 28 starts the bits per pixel and byte 30 the compression. Byte 21 is the top
    // byte of the little-endian width, so 0x7f there turns width 5 into 2130706437, whose row size
    // no longer fits in 32 bits.
    QByteArray thirtyTwoBit = good;
    thirtyTwoBit[28] = 32;
    QByteArray compressed = good;
    compressed[30] = 1;
    QByteArray hugeWidth = good;
    hugeWidth[21] = 0x7f;
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"not a BMP", QByteArray("GIF89a") + good.mid(6)},
        {"cut short", good.first(good.size() - 3)},
        {"32 bits per pixel", thirtyTwoBit},
        {"compressed", compressed},
        {"width beyond the data", hugeWidth},
        {"too narrow for the length", BmpPicture{{}, 1}.build()},
        {"header only", good.first(20)},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(DecodePictureData(bytes).ok()) << name;
}
