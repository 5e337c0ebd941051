/*
 * Table-driven checks of two functions: one decides from a local and a remote version text whether
 * an update is needed, the other extracts the version text from a JSON document. Parts are
 * compared from left to right, and the first remote part that is higher than its local counterpart
 * asks for the update. The reader gives a result whose ok() is false when no usable version is
 * found.
 */
#include "update/VersionCheck.h"

#include "support/Checked.h"

#include <gtest/gtest.h>

using namespace update;

// Parts count as numbers: 1.10 against 1.9 needs no update because 10 is above 9, though as text
// "1.10" would sort first.
TEST(VersionCheck, ComparesPartByPartAsTheLauncherAlwaysHas) {
    const struct {
        const char* local;
        const char* remote;
        bool need;
    } cases[] =
        {
            {"", "1", true},          {"3", "3", false},      {"2", "3", true},
            {"4", "3", false},        {"1.10", "1.9", false}, {"1.9", "1.10", true},
            {"2.0", "1.5", true},    // a higher first part does not stop the comparison
            {"3.0.0", "3..1", true}, // the empty part is skipped; 1 is compared with the third
            {"3.0.1", "3..1", false}, {"1", "1.0.2", true}, // missing local parts count as 0
            {"abc", "1", true},       {"1", "x.y", false},    {"1", "", false},
        };
    for (const auto& c : cases)
        EXPECT_EQ(
            CheckVersionNeedUpate(QString::fromLatin1(c.local), QString::fromLatin1(c.remote)),
            c.need)
            << c.local << " vs " << c.remote;
}

TEST(VersionCheck, ReadsTheVersionMemberAsText) {
    EXPECT_EQ(testsupport::checked(ReadVersionDocument(R"({"version": "3.1.2"})")),
              QStringLiteral("3.1.2"));
    // A JSON number is accepted as well as a string and comes back as its decimal text.
    EXPECT_EQ(testsupport::checked(ReadVersionDocument(R"({"version": 3})")), QStringLiteral("3"));
    EXPECT_EQ(testsupport::checked(ReadVersionDocument(R"({"version": 1.5})")),
              QStringLiteral("1.5"));
    EXPECT_EQ(testsupport::checked(ReadVersionDocument(kResetVersionDocument)),
              QStringLiteral("0"));
    // A missing member, empty text, a boolean, empty input, text that is not JSON and a top-level
    // array must all fail rather than yield a version.
    EXPECT_FALSE(ReadVersionDocument(R"({"other": 1})").ok());
    EXPECT_FALSE(ReadVersionDocument(R"({"version": ""})").ok());
    EXPECT_FALSE(ReadVersionDocument(R"({"version": true})").ok());
    EXPECT_FALSE(ReadVersionDocument("").ok());
    EXPECT_FALSE(ReadVersionDocument("version=3").ok());
    EXPECT_FALSE(ReadVersionDocument("[3]").ok());
    EXPECT_EQ(QByteArray(kResetVersionDocument).size(), 14);
}
