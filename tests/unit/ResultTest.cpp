#include "base/Result.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Number = base::Result<int>;

// A temporary is never read: it cannot have been checked.
template <typename R>
concept ReadableUnnamed = requires {
    *std::declval<R>();
}
|| requires {
    std::declval<R>().value();
}
|| requires {
    std::declval<R>().operator->();
};
static_assert(!ReadableUnnamed<Number>);
static_assert(!ReadableUnnamed<const Number>);
static_assert(requires(Number & named) {
    *named;
    named.value();
});

Number parse(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? Number(value) : Number::failure(QStringLiteral("%1 is not a number").arg(text));
}

TEST(Result, AValueIsReadAfterTheCheckAndAFailureGivesItsReason) {
    const auto good = parse(QStringLiteral("42"));
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 42);
    EXPECT_TRUE(good.error().isEmpty());

    const auto bad = parse(QStringLiteral("x"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), QStringLiteral("x is not a number"));

    base::Result<std::unique_ptr<int>> owned(std::make_unique<int>(7));
    ASSERT_TRUE(owned.ok());
    const std::unique_ptr<int> taken = std::move(owned.value());
    EXPECT_EQ(*taken, 7);
}

using ResultDeathTest = ::testing::Test;

// Every run through an unchecked read ends the program, also when the value
// is there, so the first test that passes it shows it.
TEST_F(ResultDeathTest, ReadingWithoutACheckEndsTheProgramWhateverTheOutcome) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a console, Qt on Windows tells the debugger, not the standard error.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    EXPECT_DEATH(
        {
            const auto good = parse(QStringLiteral("42"));
            std::printf("%d\n", *good);
        },
        "without checking");
    EXPECT_DEATH(
        {
            const auto good = parse(QStringLiteral("42"));
            const auto copy = good;
            if (good)
                std::printf("%d\n", copy.value());
        },
        "without checking");
    // Checked and then read on the wrong branch: the reason is told, nothing is thrown.
    EXPECT_DEATH(
        {
            const auto bad = parse(QStringLiteral("x"));
            if (!bad)
                std::printf("%d\n", *bad);
        },
        "x is not a number");
}

} // namespace
