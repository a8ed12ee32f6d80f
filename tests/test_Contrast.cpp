#include <gtest/gtest.h>

#include "core/Contrast.h"

namespace {

using core::Color;
using core::contrastRatio;
using core::legibleOn;

// 0x00BBGGRR throughout.
constexpr Color kBlack = 0x000000, kWhite = 0xFFFFFF, kLightGrey = 0xEFEFEF, kDarkGrey = 0x202020;

TEST(ContrastRatio, MatchesTheKnownRatios) {
    EXPECT_DOUBLE_EQ(contrastRatio(kBlack, kWhite), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(kWhite, kBlack), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(kLightGrey, kLightGrey), 1.0);
    // Pure red on white: 0.2126 luminance, (1.05) / (0.2626).
    EXPECT_NEAR(contrastRatio(0x0000FF, kWhite), 3.998, 0.001);
    // The top byte is not a colour.
    EXPECT_DOUBLE_EQ(contrastRatio(0xFF000000, kWhite), 21.0);
}

TEST(LegibleOn, KeepsWhatIsLegibleAndMendsTheRestByLittleInTheSameHue) {
    const struct {
        const char* name;
        Color text, background;
        bool changed;
    } cases[] = {
        {"lime on the light window", 0x00FF00, kLightGrey, true},
        {"yellow on the light window", 0x00FFFF, kLightGrey, true},
        {"olive on the light window", 0x008080, kLightGrey, false},
        {"red on the light window", 0x0000FF, kLightGrey, false},
        {"lime on a dark window", 0x00FF00, kDarkGrey, false},
        {"navy on a dark window", 0x800000, kDarkGrey, true},
        {"white on the light window", kWhite, kLightGrey, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Color out = legibleOn(c.text, c.background, 3.0);
        EXPECT_GE(contrastRatio(out, c.background), 3.0);
        EXPECT_EQ(out != c.text, c.changed);
        if (!c.changed) continue;
        // Only as far as needed: not simply black or white.
        EXPECT_LT(contrastRatio(out, c.background), 3.2);
        // The hue stays: a channel that was off stays off, two that were equal stay equal.
        for (int shift : {0, 8, 16}) {
            if (((c.text >> shift) & 0xFF) == 0 && c.background == kLightGrey) {
                EXPECT_EQ((out >> shift) & 0xFF, 0u) << shift;
            }
        }
        if ((c.text & 0xFF) == ((c.text >> 8) & 0xFF)) {
            EXPECT_EQ(out & 0xFF, (out >> 8) & 0xFF);
        }
    }
    // Nothing short of black is enough: black.
    EXPECT_EQ(legibleOn(0x00FFFF, kWhite, 21.0), kBlack);
}

}  // namespace
