#include "os/SafeName.h"

#include <gtest/gtest.h>

namespace {

#ifdef Q_OS_WIN
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Where a name is refused on Windows only, the Linux build writes it as it is.
enum class Outcome { Safe, Refused, RefusedOnWindows };

TEST(SafeName, RelativePathsBecomeNamesAndUnsafeOnesAreRefused) {
    const struct {
        QString path;
        Outcome outcome;
        QStringList names; // when safe
    } cases[] = {
        {QStringLiteral("data/x.txt"),
         Outcome::Safe,
         {QStringLiteral("data"), QStringLiteral("x.txt")}},
        {QStringLiteral("data\\sub\\x.txt"),
         Outcome::Safe,
         {QStringLiteral("data"), QStringLiteral("sub"), QStringLiteral("x.txt")}},
        {QStringLiteral("./a//b/./c"),
         Outcome::Safe,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QString(), Outcome::Safe, {}},
        {QStringLiteral("职业.txt"), Outcome::Safe, {QStringLiteral("职业.txt")}},
        {QStringLiteral(" leading space"), Outcome::Safe, {QStringLiteral(" leading space")}},
        {QStringLiteral("CONSOLE.txt"), Outcome::Safe, {QStringLiteral("CONSOLE.txt")}},
        {QStringLiteral("COM10.log"), Outcome::Safe, {QStringLiteral("COM10.log")}},
        {QStringLiteral("NULL"), Outcome::Safe, {QStringLiteral("NULL")}},
        {QStringLiteral("my.con"), Outcome::Safe, {QStringLiteral("my.con")}},
        // A drive, a stream of another file, an absolute path, a way up.
        {QStringLiteral("data/x:y.txt"), Outcome::Refused, {}},
        {QStringLiteral("x.txt:stream"), Outcome::Refused, {}},
        {QStringLiteral("C:\\Windows\\x.dll"), Outcome::Refused, {}},
        {QStringLiteral("C:x.dll"), Outcome::Refused, {}},
        {QStringLiteral("/etc/passwd"), Outcome::Refused, {}},
        {QStringLiteral("\\\\server\\share\\x"), Outcome::Refused, {}},
        {QStringLiteral("../x"), Outcome::Refused, {}},
        {QStringLiteral("a/../../x"), Outcome::Refused, {}},
        {QStringLiteral("a\\..\\b"), Outcome::Refused, {}},
        // Devices, with or without an extension, in any letter case and folder.
        {QStringLiteral("CON"), Outcome::RefusedOnWindows, {QStringLiteral("CON")}},
        {QStringLiteral("con.txt"), Outcome::RefusedOnWindows, {QStringLiteral("con.txt")}},
        {QStringLiteral("data/NUL.tar.gz"),
         Outcome::RefusedOnWindows,
         {QStringLiteral("data"), QStringLiteral("NUL.tar.gz")}},
        {QStringLiteral("prn"), Outcome::RefusedOnWindows, {QStringLiteral("prn")}},
        {QStringLiteral("AUX .txt"), Outcome::RefusedOnWindows, {QStringLiteral("AUX .txt")}},
        {QStringLiteral("Com1.log"), Outcome::RefusedOnWindows, {QStringLiteral("Com1.log")}},
        {QStringLiteral("LPT9"), Outcome::RefusedOnWindows, {QStringLiteral("LPT9")}},
        {QStringLiteral("com\u00b2"), Outcome::RefusedOnWindows, {QStringLiteral("com\u00b2")}},
        {QStringLiteral("lpt1/x.txt"),
         Outcome::RefusedOnWindows,
         {QStringLiteral("lpt1"), QStringLiteral("x.txt")}},
        // Windows drops a trailing dot or space and would write another name.
        {QStringLiteral("x.txt."), Outcome::RefusedOnWindows, {QStringLiteral("x.txt.")}},
        {QStringLiteral("x.txt "), Outcome::RefusedOnWindows, {QStringLiteral("x.txt ")}},
        {QStringLiteral("folder./a"),
         Outcome::RefusedOnWindows,
         {QStringLiteral("folder."), QStringLiteral("a")}},
        {QStringLiteral("..."), Outcome::RefusedOnWindows, {QStringLiteral("...")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto parts = os::safeRelativeParts(c.path);
        const bool refused =
            c.outcome == Outcome::Refused || (kWindows && c.outcome == Outcome::RefusedOnWindows);
        if (refused) {
            EXPECT_FALSE(parts.ok());
            EXPECT_FALSE(parts.error().isEmpty());
            continue;
        }
        ASSERT_TRUE(parts.ok()) << parts.error().toStdString();
        EXPECT_EQ(*parts, c.names);
    }
}

} // namespace
