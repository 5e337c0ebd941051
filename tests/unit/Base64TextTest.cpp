#include "crypto/Base64Text.h"

#include <gtest/gtest.h>

using crypto::fromBase64Text;

TEST(Base64Text, DecodesWholeGroupsEndingAtTheirFirstPad) {
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"", ""},
        {"QQ", ""}, // shorter than one group
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"},
        {"QUJDRA==xyz", "ABCD"}, // a partial group after the last whole one
        {"QQ==QUI=", "AAB"},     // groups after a padded group still count
        {"Q===", ""},            // one digit carries no whole byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromBase64Text(c.text), c.bytes) << c.text;
}

TEST(Base64Text, RoundTripsEveryLength) {
    for (int length = 0; length < 70; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i * 37 + 11);
        EXPECT_EQ(fromBase64Text(crypto::toBase64Text(bytes)), bytes) << length;
    }
}
