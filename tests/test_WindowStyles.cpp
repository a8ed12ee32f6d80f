#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "support/RealProgram.h"

namespace {

// Asks for an outer size, as a drag of the frame would; openbox applies the size hints. Gives
// the outer size once it is the expected one, or what it is after a while.
QSize resizeOuter(const RealProgram& p, int w, int h, QSize expected) {
    RealProgram::run(QStringLiteral("xdotool"),
                     {"windowsize", p.window(), QString::number(w - 2), QString::number(h - 25)});
    RealProgram::waitFor([&] { return p.outer().size() == expected; }, 3000);
    return p.outer().size();
}

// Opens the popup over the counter and picks the item at that place in the menu; gives once
// the menu has closed again.
void chooseMenuItem(const RealProgram& p, int downs) {
    // A click that comes while the last menu's pointer grab is still being let go goes to that
    // menu and is lost, as it would be for a user; so it is made again until the menu opens.
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
        p.click(130, 12, 3);
        opened = RealProgram::waitFor([&] { return p.popupMenu(); }, 5000).has_value();
    }
    ASSERT_TRUE(opened) << "no popup menu";
    QStringList keys{"key", "--delay", "60"};
    for (int i = 0; i < downs; ++i) keys << "Down";
    keys << "Return";
    RealProgram::run(QStringLiteral("xdotool"), keys);
    ASSERT_TRUE(RealProgram::waitFor([&] { return p.popupMenus().isEmpty(); }, 10'000))
        << "the menu stayed open";
}

// Whether the property comes to hold the text (or to lack it) within a while.
bool comesTo(const RealProgram& p, const QString& property, const QString& text, bool holds) {
    return RealProgram::waitFor([&] { return p.property(property).contains(text) == holds; }, 3000);
}

constexpr int kStayOnTop = 3;  // Start1, Option, StayOnTop
constexpr int kSmallTitle = 4;

TEST(RealWindowSizes, OuterLimitsHold) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.outer().size(), QSize(235, 80)) << "the design's 81 shows as 80";
    EXPECT_EQ(resizeOuter(program, 30, 30, {60, 50}), QSize(60, 50));
    EXPECT_EQ(resizeOuter(program, 400, 300, {400, 80}), QSize(400, 80));
    RealProgram::run(QStringLiteral("wmctrl"),
                     {"-i", "-r", program.window(), "-b", "add,maximized_vert,maximized_horz"});
    // The maximized frame is thinner, so the limits follow it a moment later.
    RealProgram::waitFor(
        [&] { return program.outer().height() == 80 && program.outer().width() > 1000; }, 3000);
    EXPECT_EQ(program.outer().height(), 80);
    EXPECT_GT(program.outer().width(), 1000);
}

// The client area as the X server shows it, once the window has drawn anything (more than one
// colour), or what it shows after a while.
QImage clientPicture(const RealProgram& p) {
    const QString file = p.scratch() + QStringLiteral("/client.png");
    auto take = [&] {
        QFile::remove(file);
        RealProgram::run(QStringLiteral("import"), {"-window", p.window(), file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    auto drawn = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0)) return true;
        return false;
    };
    RealProgram::waitFor([&] { return drawn(take()); }, 3000);
    return take();
}

// Metacity's title bar is thicker than openbox's, the frame the outer limits were made for: the
// outer maximum grows by the difference, so the strip keeps the client area it has under openbox
// and shows its marks in full, at the first start, from a file that stored the old full height,
// and when dragged taller.
TEST(RealWindowSizes, UnderAThickerTitleBarTheStripKeepsItsClientArea) {
    REQUIRE_DISPLAY();
    REQUIRE_METACITY_DISPLAY();
    const QByteArray marks =
        "[Alarm0]\r\nMin=1\r\nSec=0\r\nChk=1\r\n\r\n"
        "[Alarm1]\r\nMin=2\r\nSec=0\r\nChk=1\r\n\r\n";
    RealProgram program;
    program.writeSettings(marks);
    ASSERT_TRUE(program.start());
    const QRect openboxClient = RealProgram::clientRect(program.window());
    const QImage openboxPicture = clientPicture(program);
    ASSERT_EQ(openboxClient.height(), 55);
    ASSERT_FALSE(openboxPicture.isNull());
    program.stop();

    const ScopedDisplay metacity(ScopedDisplay::metacity());
    for (const QByteArray& window : {QByteArray(), QByteArray("[Window]\r\nHeight=80\r\n")}) {
        SCOPED_TRACE(window.isEmpty() ? "first start" : "Height=80 stored");
        program.writeSettings(marks + window);
        ASSERT_TRUE(program.start());
        const QMargins frame = RealProgram::frameExtents(program.window()).value_or(QMargins());
        ASSERT_GT(frame.top() + frame.bottom(), 25) << "not a thicker title bar";
        RealProgram::waitFor(
            [&] {
                return RealProgram::clientRect(program.window()).height() == openboxClient.height();
            },
            3000);
        const QRect client = RealProgram::clientRect(program.window());
        EXPECT_EQ(client.height(), openboxClient.height());
        EXPECT_EQ(program.outer().height(), client.height() + frame.top() + frame.bottom());
        // The bar and the marks below the buttons as under openbox (the buttons show whether
        // the window is active); only the width of the client may differ, with the side borders,
        // and with it the place of a mark at the right end, which stays inside the narrower
        // client: the last 50 columns are left out.
        auto asUnderOpenbox = [&] {
            const QImage picture = clientPicture(program);
            const int below = 26;
            const QRect common(0, below, std::min(picture.width(), openboxPicture.width()) - 50,
                               openboxPicture.height() - below);
            return picture.height() >= openboxPicture.height() &&
                   picture.copy(common) == openboxPicture.copy(common);
        };
        RealProgram::waitFor(asUnderOpenbox, 3000);
        EXPECT_TRUE(asUnderOpenbox()) << "the strip does not show as under openbox";

        RealProgram::run(QStringLiteral("xdotool"), {"windowsize", program.window(), "400", "300"});
        RealProgram::waitFor(
            [&] { return RealProgram::clientRect(program.window()).width() == 400; }, 3000);
        EXPECT_EQ(RealProgram::clientRect(program.window()).height(), openboxClient.height())
            << "the height limit";
        program.stop();
    }
}

TEST(RealWindowStyles, MenuTogglesStyleInPlaceAndTheyComeBackAfterARestart) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    const QRect before = program.outer();
    const QString state = QStringLiteral("_NET_WM_STATE");
    const QString above = QStringLiteral("_NET_WM_STATE_ABOVE");
    const QString type = QStringLiteral("_NET_WM_WINDOW_TYPE");
    const QString utility = QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY");

    chooseMenuItem(program, kStayOnTop);
    EXPECT_TRUE(comesTo(program, state, above, true));
    EXPECT_EQ(program.outer(), before);
    chooseMenuItem(program, kStayOnTop);
    EXPECT_TRUE(comesTo(program, state, above, false));
    EXPECT_EQ(program.outer(), before);

    chooseMenuItem(program, kSmallTitle);
    EXPECT_TRUE(comesTo(program, type, utility, true));
    EXPECT_EQ(program.outer(), before);
    EXPECT_EQ(resizeOuter(program, 30, 30, {60, 50}), QSize(60, 50))
        << "still resizable within the limits";
    EXPECT_EQ(resizeOuter(program, 300, 300, {300, 80}), QSize(300, 80));

    chooseMenuItem(program, kStayOnTop);
    ASSERT_TRUE(comesTo(program, state, above, true));
    // A tool window does not count for Qt's last-window rule: closing must still end it.
    ASSERT_TRUE(program.closeByWindowManager());
    const QByteArray saved = program.readSettings().value_or(QByteArray());
    EXPECT_TRUE(saved.contains("StayOnTop=1\r\npumBsNone=1\r\n")) << saved.toStdString();

    ASSERT_TRUE(program.start());
    EXPECT_TRUE(comesTo(program, state, above, true));
    EXPECT_TRUE(comesTo(program, type, utility, true));
    EXPECT_EQ(program.outer().size(), QSize(300, 80));
}

// The frame hints of the main window: which buttons and functions the window manager offers.
QString motifHints(const RealProgram& p) {
    return p.property(QStringLiteral("_MOTIF_WM_HINTS")).section(QLatin1Char('='), 1).trimmed();
}

// The small title bar turned on and off from the menu leaves the frame hints a start with that
// style gives: openbox draws its buttons whatever they say, metacity follows them.
void expectHintsOfAStartAfterEachToggle() {
    RealProgram program;
    program.writeSettings("[Window]\r\npumBsNone=1\r\n");
    ASSERT_TRUE(program.start());
    const QString tool = motifHints(program);
    ASSERT_TRUE(program.closeByWindowManager());
    program.writeSettings("[Window]\r\npumBsNone=0\r\n");
    ASSERT_TRUE(program.start());
    const QString standard = motifHints(program);
    ASSERT_FALSE(tool.isEmpty());
    ASSERT_NE(tool, standard);

    for (const QString& expected : {tool, standard, tool}) {
        chooseMenuItem(program, kSmallTitle);
        RealProgram::waitFor([&] { return motifHints(program) == expected; }, 3000);
        EXPECT_EQ(motifHints(program).toStdString(), expected.toStdString())
            << (expected == tool ? "the small title bar" : "the standard frame");
    }
}

TEST(RealWindowStyles, FrameHintsAfterAToggleAreThoseOfAStartWithTheStyle) {
    REQUIRE_DISPLAY();
    expectHintsOfAStartAfterEachToggle();
}

TEST(RealWindowStyles, FrameHintsAfterAToggleAreThoseOfAStartWithTheStyleUnderMetacity) {
    REQUIRE_METACITY_DISPLAY();
    const ScopedDisplay metacity(ScopedDisplay::metacity());
    expectHintsOfAStartAfterEachToggle();
}

}  // namespace
