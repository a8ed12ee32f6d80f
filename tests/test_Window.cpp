#include <gtest/gtest.h>

#include "support/RealProgram.h"

namespace {

// ButtonStart's middle, in client coordinates of the design layout.
constexpr int kStartX = 76;
constexpr int kStartY = 12;

TEST(RealWindow, TitleFollowsTheCountAndRightClickOpensTheMenu) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.title(), QStringLiteral("00:00 - Tocalet"));

    program.click(kStartX, kStartY);
    const auto counted = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const QString t = program.title();
            return t == QStringLiteral("00:00 - Tocalet") ? std::nullopt : std::optional(t);
        },
        3000);
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(*counted, QStringLiteral("00:01 - Tocalet"));

    program.click(kStartX, kStartY, 3);
    const auto menu = RealProgram::waitFor([&] { return program.popupMenu(); }, 3000);
    EXPECT_TRUE(menu.has_value()) << "no popup menu appeared";
}

}  // namespace
