#include <gtest/gtest.h>

#include <QMargins>
#include <QSize>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

#include "platform/OuterFrame.h"

// Rectangles in failure messages as x, y, width by height.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

namespace {

using platform::clientLimits;
using platform::placeOnScreens;

// Qt's rounding of device pixels to device-independent ones.
int toIndependent(int devicePixels, double scale) { return qRound(devicePixels / scale); }
int toDevice(int independent, double scale) { return qRound(independent * scale); }

TEST(ClientLimits, AtScaleOneTheFrameIsTakenOffExactly) {
    const auto none = clientLimits(QSize(60, 50), 80, QMargins(), 1.0);
    EXPECT_EQ(none.minimum, QSize(60, 50));
    EXPECT_EQ(none.maximumHeight, 80);
    const auto openbox = clientLimits(QSize(60, 50), 80, QMargins(1, 20, 1, 5), 1.0);
    EXPECT_EQ(openbox.minimum, QSize(58, 25));
    EXPECT_EQ(openbox.maximumHeight, 55);
    EXPECT_EQ(clientLimits(QSize(60, 50), 30, QMargins(1, 20, 1, 15), 1.0).maximumHeight, 1)
        << "a frame taller than the limit still leaves a client";
}

// Limits made for openbox's frame (25 px high): a thicker frame adds its difference to the
// outer maximum, so the client keeps the height openbox leaves it; a thinner one keeps the
// outer maximum. The minimum follows the frame as ever.
TEST(ClientLimits, AFrameThickerThanTheDesignsRaisesTheOuterMaximum) {
    const struct {
        const char* name;
        QMargins margins;
        double scale;
        int maximumHeight;
        QSize minimum;
    } cases[] = {
        {"openbox, the design's frame", {1, 20, 1, 5}, 1.0, 55, {58, 25}},
        {"metacity's 37 px title bar", {0, 37, 0, 0}, 1.0, 55, {60, 13}},
        {"a tall title bar and a bottom border", {4, 31, 4, 4}, 1.0, 55, {52, 15}},
        {"no frame", {0, 0, 0, 0}, 1.0, 80, {60, 50}},
        {"openbox at scale 2, thinner in device-independent pixels",
         {1, 10, 1, 3},
         2.0,
         67,
         {59, 38}},
        {"metacity at scale 2", {0, 19, 0, 0}, 2.0, 61, {60, 32}},
        {"a frame taller than the whole limit", {0, 100, 0, 0}, 1.0, 55, {60, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto limits = clientLimits(QSize(60, 50), 80, c.margins, c.scale, 25);
        EXPECT_EQ(limits.maximumHeight, c.maximumHeight);
        EXPECT_EQ(limits.minimum, c.minimum);
    }
}

// Whatever the true frame, the outer size on screen stays within the limits scaled to device
// pixels, and within two device-independent pixels of them.
TEST(ClientLimits, HoldOnScreenAtEveryScaleWhateverFrameQtRounded) {
    const struct {
        const char* name;
        QMargins device;  // the window manager's frame in device pixels
    } frames[] = {
        {"openbox", {1, 20, 1, 5}},   {"none", {0, 0, 0, 0}},         {"thick", {4, 31, 4, 4}},
        {"odd sides", {3, 23, 3, 7}}, {"even sides", {2, 40, 2, 10}},
    };
    const QSize minOuter(60, 50);
    const int maxOuter = 80;
    for (const double scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        for (const auto& f : frames) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(scale));
            const QMargins reported(
                toIndependent(f.device.left(), scale), toIndependent(f.device.top(), scale),
                toIndependent(f.device.right(), scale), toIndependent(f.device.bottom(), scale));
            const auto limits = clientLimits(minOuter, maxOuter, reported, scale);
            const int frameX = f.device.left() + f.device.right();
            const int frameY = f.device.top() + f.device.bottom();
            const int slack = static_cast<int>(std::ceil(2 * scale));

            const int minWidth = toDevice(limits.minimum.width(), scale) + frameX;
            const int minHeight = toDevice(limits.minimum.height(), scale) + frameY;
            const int maxHeight = toDevice(limits.maximumHeight, scale) + frameY;
            EXPECT_GE(minWidth, std::ceil(minOuter.width() * scale));
            EXPECT_GE(minHeight, std::ceil(minOuter.height() * scale));
            EXPECT_LE(maxHeight, std::floor(maxOuter * scale));
            EXPECT_LE(minWidth, minOuter.width() * scale + slack);
            EXPECT_LE(minHeight, minOuter.height() * scale + slack);
            EXPECT_GE(maxHeight, maxOuter * scale - slack);
        }
    }
}

TEST(ClientLimits, OpenboxAtScaleTwo) {
    // Openbox's 1, 20, 1, 5 device pixels read as 1, 10, 1, 3: taking those off as they are
    // gave an outer minimum of 118 x 99.
    const auto limits = clientLimits(QSize(60, 50), 80, QMargins(1, 10, 1, 3), 2.0);
    EXPECT_EQ(limits.minimum, QSize(59, 38));  // 120 x 101 on screen
    EXPECT_EQ(limits.maximumHeight, 67);       // 159
}

// QT_SCALE_FACTOR=0 gives a scale of 0; a window manager may report any frame. Neither may
// overflow the arithmetic (the sanitizer build runs this).
TEST(ClientLimits, AnUnusableScaleCountsAsOneAndAWildFrameStillGivesLimits) {
    const auto unscaled = clientLimits(QSize(60, 50), 80, QMargins(1, 20, 1, 5), 1.0);
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double scale : {0.0, -1.0, std::nan(""), inf, -inf, 1e-300, 1e300}) {
        SCOPED_TRACE(scale);
        const auto limits = clientLimits(QSize(60, 50), 80, QMargins(1, 20, 1, 5), scale);
        EXPECT_EQ(limits.minimum, unscaled.minimum);
        EXPECT_EQ(limits.maximumHeight, unscaled.maximumHeight);
    }
    constexpr int big = std::numeric_limits<int>::max();
    for (const double scale : {1.0, 2.5}) {
        SCOPED_TRACE(scale);
        const auto wild = clientLimits(QSize(60, 50), 80, QMargins(big, big, big, big), scale);
        EXPECT_EQ(wild.minimum, QSize(0, 0));
        EXPECT_EQ(wild.maximumHeight, 1);
        const auto negative =
            clientLimits(QSize(60, 50), 80, QMargins(-big, -big, -big, -big), scale);
        EXPECT_GE(negative.minimum.width(), 60);
        EXPECT_GE(negative.maximumHeight, 80);
    }
}

// A stored place is kept while the title bar and buttons (the top 45 px over the whole width)
// show on the screens; otherwise the window moves the least way onto the nearest screen.
TEST(PlaceOnScreens, KeepsAVisiblePlaceAndBringsAnyOtherOntoTheNearestScreen) {
    const QRect one(0, 0, 1280, 800);
    const QRect left(0, 0, 1280, 800), right(1280, 100, 1024, 700);  // side by side, offset
    const QRect panel(0, 30, 1280, 770);                             // a panel along the top
    constexpr int big = std::numeric_limits<int>::max();
    const struct {
        const char* name;
        QList<QRect> areas;
        QPoint place;
        QSize size;
        std::optional<QRect> placed;
    } cases[] = {
        {"well inside", {one}, {300, 200}, {235, 80}, std::nullopt},
        {"in the corners", {one}, {0, 0}, {235, 80}, std::nullopt},
        {"at the bottom right", {one}, {1045, 720}, {235, 80}, std::nullopt},
        {"only the body below the buttons off the bottom",
         {one},
         {300, 755},
         {235, 80},
         std::nullopt},
        {"across two screens", {left, right}, {1200, 300}, {235, 80}, std::nullopt},
        {"as wide as the screen", {one}, {0, 10}, {1280, 80}, std::nullopt},
        {"below the screen", {one}, {300, 3000}, {235, 80}, QRect(300, 720, 235, 80)},
        {"the buttons just off the bottom", {one}, {300, 760}, {235, 80}, QRect(300, 720, 235, 80)},
        {"above the screen", {one}, {300, -500}, {235, 80}, QRect(300, 0, 235, 80)},
        {"a little off the left", {one}, {-1, 200}, {235, 80}, QRect(0, 200, 235, 80)},
        {"hanging off the right", {one}, {1200, 200}, {235, 80}, QRect(1045, 200, 235, 80)},
        {"wider than the screen", {one}, {300, 200}, {2147483647, 80}, QRect(0, 200, 1280, 80)},
        {"wider, on the nearer of two",
         {left, right},
         {1500, 300},
         {5000, 80},
         QRect(1280, 300, 1024, 80)},
        {"under a panel", {panel}, {300, 10}, {235, 80}, QRect(300, 30, 235, 80)},
        {"beyond the right of two screens",
         {left, right},
         {4000, 50},
         {235, 80},
         QRect(2069, 100, 235, 80)},
        {"in the gap above the lower screen",
         {left, right},
         {1400, 20},
         {235, 80},
         QRect(1400, 100, 235, 80)},
        {"the far ends of int", {one}, {big, big}, {big, 80}, QRect(0, 720, 1280, 80)},
        {"the other far ends", {one}, {-big - 1, -big - 1}, {-big - 1, 0}, QRect(0, 0, 1, 1)},
        // What a scale of 0 makes of a screen, were it to reach here.
        {"a screen as wide as int",
         {QRect(QPoint(0, 0), QPoint(big, big))},
         {-500, -500},
         {235, 80},
         QRect(0, 0, 235, 80)},
        {"no screen to go to", {}, {300, 3000}, {235, 80}, std::nullopt},
        {"only an empty screen", {QRect()}, {300, 3000}, {235, 80}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeOnScreens(c.place, c.size, 45, c.areas), c.placed);
    }
}

}  // namespace
