// The window's two style options, set before it has a native window and changed in place on a
// shown one.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/WindowStyle.h"

namespace {

void expectStyle(const QWidget& w, bool onTop, bool tool) {
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_EQ(f.testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(f & Qt::WindowType_Mask, tool ? Qt::Tool : Qt::Window);
    if (tool) {
        EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
    }
    if (const QWindow* handle = w.windowHandle()) {
        EXPECT_EQ(handle->flags(), f);
    }
}

const struct {
    const char* name;
    bool onTop, tool;
} kSteps[] = {
    {"on top", true, false},
    {"on top with the tool frame", true, true},
    {"the tool frame alone", false, true},
    {"neither", false, false},
    {"both at once", true, true},
    {"neither again", false, false},
};

TEST(WindowStyle, BeforeTheNativeWindowTheFlagsAreWhereItStarts) {
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.name);
        QWidget w;
        platform::TWindowStyle style(w);
        style.apply(s.onTop, s.tool);
        EXPECT_EQ(w.windowHandle(), nullptr);
        expectStyle(w, s.onTop, s.tool);
    }
}

TEST(WindowStyle, AShownWindowChangesInPlaceAndStaysShown) {
    QWidget w;
    platform::TWindowStyle style(w);
    style.apply(false, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QWindow* handle = w.windowHandle();
    const QRect geometry = w.geometry();
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.name);
        style.apply(s.onTop, s.tool);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowHandle(), handle) << "a new native window";
        EXPECT_EQ(w.geometry(), geometry);
        expectStyle(w, s.onTop, s.tool);
    }
}

// The window manager reads the frame's buttons from the native window's flags: a style turned on
// or off in place must leave the same flags as a start with that style, not those of the style
// before it mixed in.
TEST(WindowStyle, InPlaceTheFlagsAreThoseOfAStartWithTheStyle) {
    auto startedWith = [](bool onTop, bool tool) {
        QWidget fresh;
        platform::TWindowStyle style(fresh);
        style.apply(onTop, tool);
        fresh.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        return fresh.windowHandle()->flags();
    };
    QWidget w;
    platform::TWindowStyle style(w);
    style.apply(false, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.name);
        style.apply(s.onTop, s.tool);
        EXPECT_EQ(w.windowHandle()->flags(), startedWith(s.onTop, s.tool));
    }
}

}  // namespace
