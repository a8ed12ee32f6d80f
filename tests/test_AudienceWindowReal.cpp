// The audience display of the real program under a window manager: its digits as the screen
// shows them at several sizes and full screen, its keys and double-click, its place across a
// restart, its colours at an alarm, the screen it goes to, and the strip kept usable above it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "support/RealProgram.h"

namespace {

const QString kOpen = QStringLiteral("run_program \"$PROGRAM\" --audience");

// The window as the X server shows it.
QImage grab(const QString& id) {
    const support::ChildRun run =
        support::runChild(QStringLiteral("import"), {"-window", id, "png:-"});
    return QImage::fromData(run.output, "PNG").convertToFormat(QImage::Format_RGB32);
}

// The band of the bar's colour is the foot's tenth; the digits are what is dark above it.
int bandTop(const QImage& image) { return image.height() - std::max(6, image.height() / 10); }

QRect digitInk(const QImage& image) {
    QRect ink;
    for (int y = 0; y < bandTop(image); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ink |= QRect(x, y, 1, 1);
    return ink;
}

std::optional<QString> openAudience(const RealProgram& p) {
    const auto id = RealProgram::waitFor([&] { return p.audienceWindow(); }, 10'000);
    if (id && !RealProgram::waitForFrame(*id)) return std::nullopt;
    return id;
}

bool fullScreen(const QString& id) {
    return RealProgram::run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
        .contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN"));
}

QSize rootSize() {
    const QString info = RealProgram::run(QStringLiteral("xwininfo"), {"-root"});
    auto field = [&](const char* name) {
        return QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s+(\\d+)"))
            .match(info)
            .captured(1)
            .toInt();
    };
    return {field("Width"), field("Height")};
}

bool clientComesTo(const QString& id, const QRect& r) {
    return RealProgram::waitFor([&] { return RealProgram::clientRect(id) == r; }, 5000);
}

// Whether the digits lie whole inside the area above the band, clear of its edges, and fill it
// in width or in height.
bool fitted(const QImage& image, const QRect& ink) {
    return !ink.isEmpty() && ink.left() >= 2 && ink.top() >= 2 &&
           ink.right() <= image.width() - 3 && ink.bottom() <= bandTop(image) - 3 &&
           std::max(double(ink.width()) / image.width(), double(ink.height()) / bandTop(image)) >
               0.75;
}

void expectFitted(const QImage& image, const QRect& ink) {
    ASSERT_FALSE(ink.isEmpty()) << "no digits to be seen";
    EXPECT_GE(ink.left(), 2);
    EXPECT_GE(ink.top(), 2);
    EXPECT_LE(ink.right(), image.width() - 3);
    EXPECT_LE(ink.bottom(), bandTop(image) - 3);
    const double wide = double(ink.width()) / image.width();
    const double tall = double(ink.height()) / bandTop(image);
    EXPECT_GT(std::max(wide, tall), 0.75) << ink.width() << " x " << ink.height() << " in "
                                          << image.width() << " x " << image.height();
}

TEST(RealAudience, DigitsFillTheWindowAtAnyShapeAndGrowWithItToFullScreen) {
    REQUIRE_DISPLAY();
    RealProgram p;
    p.writeSettings("[Audience]\r\nLeft=100\r\nTop=300\r\nWidth=400\r\nHeight=200\r\n");
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    const auto id = openAudience(p);
    ASSERT_TRUE(id);
    ASSERT_TRUE(clientComesTo(*id, QRect(100, 300, 400, 200)))
        << "stored 100,300 400x200, shown at " << RealProgram::clientRect(*id).x() << ","
        << RealProgram::clientRect(*id).y() << " " << RealProgram::clientRect(*id).width() << "x"
        << RealProgram::clientRect(*id).height();
    const QImage small = grab(*id);
    ASSERT_EQ(small.size(), QSize(400, 200));
    const QRect smallInk = digitInk(small);
    expectFitted(small, smallInk);

    // Tall and narrow, then wide and flat: fitted by width, then by height.
    for (const QSize size : {QSize(250, 420), QSize(1100, 150)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        RealProgram::run(
            QStringLiteral("xdotool"),
            {"windowsize", *id, QString::number(size.width()), QString::number(size.height())});
        ASSERT_TRUE(RealProgram::waitFor(
            [&] { return RealProgram::clientRect(*id).size() == size; }, 5000));
        const QImage image = RealProgram::waitFor(
                                 [&]() -> std::optional<QImage> {
                                     // A window just resized reaches the screen a band
                                     // of rows at a time, black where not yet painted: the
                                     // frame is taken once it shows fitted digits.
                                     const QImage i = grab(*id);
                                     if (i.size() != size || !fitted(i, digitInk(i))) return {};
                                     return i;
                                 },
                                 10'000)
                                 .value_or(grab(*id));
        expectFitted(image, digitInk(image));
    }
    RealProgram::run(QStringLiteral("xdotool"), {"windowsize", *id, "400", "200"});
    ASSERT_TRUE(clientComesTo(*id, QRect(100, 300, 400, 200)));

    RealProgram::pressKeys(*id, {QStringLiteral("F11")});
    ASSERT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
    const QSize screen = rootSize();
    ASSERT_TRUE(clientComesTo(*id, QRect(QPoint(0, 0), screen)));
    const QImage full = RealProgram::waitFor(
                            [&]() -> std::optional<QImage> {
                                const QImage i = grab(*id);
                                // Not the black of a window not yet painted at its new size,
                                // which reaches the screen a band of rows at a time.
                                if (i.size() != screen || qGray(i.pixel(3, 3)) < 100 ||
                                    qGray(i.pixel(3, bandTop(i) - 3)) < 100 ||
                                    qGray(i.pixel(i.width() - 3, bandTop(i) - 3)) < 100 ||
                                    digitInk(i).height() <= smallInk.height())
                                    return {};
                                return i;
                            },
                            5000)
                            .value_or(QImage());
    ASSERT_FALSE(full.isNull()) << "the digits did not grow";
    const QRect fullInk = digitInk(full);
    expectFitted(full, fullInk);
    // The screen is 3.2 times as wide as the window was: the digits, fitted by width in both,
    // grow with it.
    EXPECT_GT(fullInk.height(), 2.5 * smallInk.height())
        << fullInk.height() << " against " << smallInk.height();

    // A double-click leaves full screen for the place it had, F11 and Esc go in and out.
    RealProgram::run(QStringLiteral("xdotool"), {"mousemove", "--window", *id, "200", "200",
                                                 "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(clientComesTo(*id, QRect(100, 300, 400, 200)));
    EXPECT_FALSE(fullScreen(*id));
    RealProgram::pressKeys(*id, {QStringLiteral("F11")});
    EXPECT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
    RealProgram::pressKeys(*id, {QStringLiteral("Escape")});
    EXPECT_TRUE(RealProgram::waitFor([&] { return !fullScreen(*id); }, 5000));
    EXPECT_TRUE(clientComesTo(*id, QRect(100, 300, 400, 200)));
    // Esc in a window is nothing.
    RealProgram::pressKeys(*id, {QStringLiteral("Escape")});
    EXPECT_TRUE(clientComesTo(*id, QRect(100, 300, 400, 200)));
    EXPECT_EQ(p.audienceWindow(), id);
}

TEST(RealAudience, ItsPlaceSizeAndFullScreenAreKeptAcrossARestart) {
    REQUIRE_DISPLAY();
    RealProgram p;
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    auto id = openAudience(p);
    ASSERT_TRUE(id);
    // The first time, in the middle of the screen.
    const QSize screen = rootSize();
    const QRect first = RealProgram::clientRect(*id);
    EXPECT_LE(std::abs(first.center().x() - screen.width() / 2), 20);
    EXPECT_LE(std::abs(first.center().y() - screen.height() / 2), 20);

    RealProgram::run(QStringLiteral("xdotool"), {"windowsize", *id, "500", "250"});
    RealProgram::run(QStringLiteral("xdotool"), {"windowmove", *id, "150", "260"});
    ASSERT_TRUE(RealProgram::waitFor(
        [&] {
            const QRect r = RealProgram::clientRect(*id);
            return r.size() == QSize(500, 250) && r.topLeft() != first.topLeft();
        },
        5000));
    const QRect placed = RealProgram::clientRect(*id);
    RealProgram::pressKeys(*id, {QStringLiteral("F11")});
    ASSERT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
    ASSERT_TRUE(
        RealProgram::waitFor([&] { return RealProgram::clientRect(*id).size() == screen; }, 5000));

    // The strip's close saves the display open with it.
    ASSERT_TRUE(p.closeByWindowManager());
    const QByteArray saved = p.readSettings().value_or(QByteArray());
    EXPECT_TRUE(saved.contains(QStringLiteral("[Audience]\r\nLeft=%1\r\nTop=%2\r\nWidth=500\r\n"
                                              "Height=250\r\nScreen=")
                                   .arg(placed.x())
                                   .arg(placed.y())
                                   .toLatin1()))
        << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("FullScreen=1\r\n\r\n")) << saved.toStdString();

    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    id = openAudience(p);
    ASSERT_TRUE(id);
    EXPECT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
    RealProgram::pressKeys(*id, {QStringLiteral("Escape")});
    EXPECT_TRUE(clientComesTo(*id, placed))
        << RealProgram::clientRect(*id).x() << "," << RealProgram::clientRect(*id).y();

    // Closed by itself, it saves its window, and the strip goes on.
    RealProgram::closeWindow(*id);
    EXPECT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return p.readSettings().value_or(QByteArray()).endsWith("FullScreen=0\r\n\r\n"); },
        5000));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.mainWindow(), p.window());
}

TEST(RealAudience, AtAnAlarmItFlashesAndTakesTheBarsColourWithTheStrip) {
    REQUIRE_DISPLAY();
    RealProgram p;
    p.writeSettings(
        "[Alarm0]\r\nMin=0\r\nSec=1\r\nChk=0\r\n\r\n[Audience]\r\nLeft=300\r\nTop=300\r\n"
        "Width=400\r\nHeight=200\r\nShowShare=0\r\n");
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    const auto id = openAudience(p);
    ASSERT_TRUE(id);
    const QRgb navy = qRgb(0, 0, 128), olive = qRgb(128, 128, 0);
    ASSERT_TRUE(RealProgram::waitFor([&] { return grab(*id).pixel(200, 195) == navy; }, 5000));
    const QRgb normal = grab(*id).pixel(3, 3);

    p.click(76, 12);  // the strip's Start button
    // Both looks of the flash, each with the olive band.
    bool inverted = false, back = false;
    RealProgram::waitFor(
        [&] {
            const QImage i = grab(*id);
            if (i.pixel(200, 195) != olive) return false;
            if (i.pixel(3, 3) == qRgb(0, 0, 0)) inverted = true;
            if (inverted && i.pixel(3, 3) == normal) back = true;
            return back;
        },
        10'000);
    EXPECT_TRUE(inverted) << "the display never flashed";
    EXPECT_TRUE(back) << "the display stayed inverted";
}

// One of the file's keys as a number.
std::optional<int> storedValue(const QByteArray& file, const char* key) {
    const QRegularExpression line(QStringLiteral("\r\n%1=(-?\\d+)\r\n").arg(QLatin1String(key)));
    const auto m = line.match(QString::fromLatin1(file));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toInt();
}

// Hand-edited places: each opens wholly on the screen with its title bar, no larger than the
// screen, and is saved back so at its close.
TEST(RealAudience, AStoredPlaceOffTheScreenOrLargerThanItOpensOnTheScreenAndIsSavedSo) {
    REQUIRE_DISPLAY();
    const struct {
        const char* name;
        const char* values;
    } cases[] = {
        {"the largest height", "Left=100\r\nTop=100\r\nWidth=400\r\nHeight=2147483647"},
        {"taller than the screen", "Left=100\r\nTop=100\r\nWidth=400\r\nHeight=3000"},
        {"wider than the screen", "Left=0\r\nTop=0\r\nWidth=5000\r\nHeight=300"},
        {"the largest left", "Left=2147483647\r\nTop=100\r\nWidth=400\r\nHeight=200"},
        {"the smallest top", "Left=100\r\nTop=-2147483648\r\nWidth=400\r\nHeight=200"},
        {"the largest of everything",
         "Left=2147483647\r\nTop=2147483647\r\nWidth=2147483647\r\nHeight=2147483647"},
        {"below the screen", "Left=300\r\nTop=700\r\nWidth=400\r\nHeight=300"},
    };
    const QRect screen(QPoint(), rootSize());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealProgram p;
        p.writeSettings(QByteArray("[Audience]\r\n") + c.values + "\r\n");
        ASSERT_TRUE(p.launch(kOpen));
        ASSERT_TRUE(p.waitForMainWindow());
        const auto id = openAudience(p);
        ASSERT_TRUE(id);
        const QRect outer = RealProgram::outer(*id);
        EXPECT_TRUE(screen.contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        EXPECT_FALSE(digitInk(grab(*id)).isEmpty()) << "no digits to be seen";
        const QRect client = RealProgram::clientRect(*id);

        RealProgram::closeWindow(*id);
        ASSERT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
        const QByteArray saved = p.readSettings().value_or(QByteArray());
        const QRect stored(
            storedValue(saved, "Left").value_or(-1), storedValue(saved, "Top").value_or(-1),
            storedValue(saved, "Width").value_or(0), storedValue(saved, "Height").value_or(0));
        EXPECT_EQ(stored, client) << saved.toStdString();
        EXPECT_TRUE(screen.contains(stored)) << saved.toStdString();
    }
}

// A display of the test's own with the given window manager and X screens, the one that the
// program and the tools use while it lives.
struct OwnDisplay {
    support::PrivateDisplay display;
    std::optional<ScopedDisplay> scope;

    bool start(support::PrivateDisplay::Manager manager, const QList<QSize>& screens) {
        if (!display.start(manager, screens)) {
            ADD_FAILURE() << display.failure().toStdString();
            return false;
        }
        scope.emplace(display.name());
        return true;
    }
};

QStringList stackingOrder() {
    const QString out =
        RealProgram::run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    QStringList ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
    for (auto it = hex.globalMatch(out); it.hasNext();)
        ids << QString::number(it.next().captured().toULongLong(nullptr, 16));
    return ids;
}

bool above(const QString& upper, const QString& lower) {
    const QStringList order = stackingOrder();
    return order.indexOf(upper) > order.indexOf(lower) && order.indexOf(lower) >= 0;
}

// Whether the screen shows the window at that place, rather than a window over it: the
// root window's pixels there are the window's own.
bool showsOnTop(const QString& id) {
    const QRect r = RealProgram::clientRect(id);
    const QImage root = grab(QStringLiteral("root"));
    const QImage own = grab(id);
    return !own.isNull() && root.copy(r) == own;
}

TEST(RealAudience, AFullScreenDisplayOnTheStripsScreenLeavesTheStripAboveItAndUsable) {
    REQUIRE_DISPLAY();
    using Manager = support::PrivateDisplay::Manager;
    for (const auto& [name, manager] :
         {std::pair{"openbox", Manager::Openbox}, std::pair{"metacity", Manager::Metacity}}) {
        SCOPED_TRACE(name);
        OwnDisplay own;
        ASSERT_TRUE(own.start(manager, {{1920, 1080}}));
        RealProgram p;
        ASSERT_TRUE(p.launch(kOpen));
        ASSERT_TRUE(p.waitForMainWindow());
        const auto id = openAudience(p);
        ASSERT_TRUE(id);
        RealProgram::pressKeys(*id, {QStringLiteral("F11")});
        ASSERT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
        ASSERT_TRUE(clientComesTo(*id, QRect(0, 0, 1920, 1080)));
        // The display keeps the keyboard, as the presenter's keys go to it.
        RealProgram::pressKeys(*id, {});
        EXPECT_TRUE(RealProgram::waitFor([&] { return above(p.window(), *id); }, 5000))
            << stackingOrder().join(' ').toStdString();
        EXPECT_TRUE(RealProgram::waitFor([&] { return showsOnTop(p.window()); }, 5000));

        // Its Start button answers a click where the strip is.
        const QRect strip = RealProgram::clientRect(p.window());
        RealProgram::run(QStringLiteral("xdotool"),
                         {"mousemove", QString::number(strip.x() + 76),
                          QString::number(strip.y() + 12), "click", "1"});
        EXPECT_TRUE(RealProgram::waitFor(
            [&] { return p.title() != QStringLiteral("00:00 - Tocalet"); }, 5000))
            << "the strip's Start was not reached";

        // Out of full screen, the strip is a normal window again.
        RealProgram::pressKeys(*id, {QStringLiteral("Escape")});
        ASSERT_TRUE(RealProgram::waitFor([&] { return !fullScreen(*id); }, 5000));
        EXPECT_TRUE(RealProgram::waitFor(
            [&] {
                return p.property(QStringLiteral("_NET_WM_WINDOW_TYPE"))
                           .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")) &&
                       !p.property(QStringLiteral("WM_TRANSIENT_FOR")).contains('#');
            },
            5000));
    }
}

// A right-click in the window, then the keys typed into the menu that opens: whether it opened
// and was gone after them.
bool fromMenu(const RealProgram& p, const QString& id, const QStringList& keys) {
    RealProgram::click(id, 200, 100, 3);
    const auto menu = RealProgram::waitFor([&] { return p.popupMenu(); }, 5000);
    if (!menu) return false;
    RealProgram::run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "60"} + keys);
    return RealProgram::waitFor([&] { return !p.popupMenu(); }, 5000);
}

TEST(RealAudience, SpaceStartsAndStopsRAndBackspaceResetAndTheMenuOffersTheSame) {
    REQUIRE_DISPLAY();
    RealProgram p;
    p.writeSettings("[Audience]\r\nLeft=300\r\nTop=300\r\nWidth=400\r\nHeight=200\r\n");
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    const auto id = openAudience(p);
    ASSERT_TRUE(id);
    const QString zero = QStringLiteral("00:00 - Tocalet");
    auto counts = [&] { return RealProgram::waitFor([&] { return p.title() != zero; }, 5000); };
    auto stops = [&] {
        // Stopped, the title holds still across a second's change.
        const auto still = RealProgram::waitFor(
            [&]() -> std::optional<QString> {
                const QString before = p.title();
                QTest::qWait(1100);
                if (p.title() != before) return std::nullopt;
                return before;
            },
            6000);
        return still.has_value();
    };
    auto resets = [&] { return RealProgram::waitFor([&] { return p.title() == zero; }, 5000); };

    for (const char* reset : {"r", "BackSpace"}) {
        SCOPED_TRACE(reset);
        RealProgram::pressKeys(*id, {QStringLiteral("space")});
        EXPECT_TRUE(counts());
        RealProgram::pressKeys(*id, {QStringLiteral("space")});
        EXPECT_TRUE(stops());
        RealProgram::pressKeys(*id, {QString::fromLatin1(reset)});
        EXPECT_TRUE(resets());
    }

    // The right-click menu's 開始/停止 and リセット.
    ASSERT_TRUE(fromMenu(p, *id, {"Down", "Return"}));
    EXPECT_TRUE(counts());
    ASSERT_TRUE(fromMenu(p, *id, {"Down", "Return"}));
    EXPECT_TRUE(stops());
    ASSERT_TRUE(fromMenu(p, *id, {"Down", "Down", "Return"}));
    EXPECT_TRUE(resets());
    EXPECT_TRUE(p.running());
}

TEST(RealAudience, AStoredScreenThatIsGoneOpensItOnOneThatIsAndThatIsSaved) {
    REQUIRE_DISPLAY();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "in a window");
        RealProgram p;
        p.writeSettings(QByteArray("[Audience]\r\nLeft=2000\r\nTop=100\r\nWidth=400\r\n"
                                   "Height=200\r\nScreen=HDMI-9\r\nFullScreen=") +
                        (full ? "1" : "0") + "\r\n");
        ASSERT_TRUE(p.launch(kOpen));
        ASSERT_TRUE(p.waitForMainWindow());
        const auto id = openAudience(p);
        ASSERT_TRUE(id);
        const QRect screen(QPoint(), rootSize());
        if (full)
            EXPECT_TRUE(clientComesTo(*id, screen));
        else
            EXPECT_TRUE(screen.contains(RealProgram::outer(*id)));
        RealProgram::closeWindow(*id);
        ASSERT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
        const QByteArray saved = p.readSettings().value_or(QByteArray());
        // Xvfb names its one screen "screen".
        EXPECT_TRUE(saved.contains("\r\nScreen=screen\r\n")) << saved.toStdString();
    }
}

TEST(RealAudience, FullScreenOnAWideScreenFillsExactlyThatScreen) {
    REQUIRE_DISPLAY();
    OwnDisplay own;
    ASSERT_TRUE(own.start(support::PrivateDisplay::Manager::Openbox, {{3200, 1080}}));
    RealProgram p;
    p.writeSettings("[Audience]\r\nLeft=2400\r\nTop=300\r\nWidth=400\r\nHeight=200\r\n");
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    auto id = openAudience(p);
    ASSERT_TRUE(id);
    RealProgram::pressKeys(*id, {QStringLiteral("F11")});
    ASSERT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
    EXPECT_TRUE(clientComesTo(*id, QRect(0, 0, 3200, 1080)));
    RealProgram::pressKeys(*id, {QStringLiteral("Escape")});
    ASSERT_TRUE(RealProgram::waitFor([&] { return !fullScreen(*id); }, 5000));
}

// The menu again and again, each time in another way: its arrows, an item's access key, the
// arrows round from the top to its last item. Each effect is read from outside.
TEST(RealAudience, TheRightClickMenuServesAgainAndAgainAndClosesTheDisplayWhereItWas) {
    REQUIRE_DISPLAY();
    RealProgram p;
    p.writeSettings("[Audience]\r\nLeft=300\r\nTop=300\r\nWidth=400\r\nHeight=200\r\n");
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    const auto id = openAudience(p);
    ASSERT_TRUE(id);
    ASSERT_TRUE(clientComesTo(*id, QRect(300, 300, 400, 200)));
    const QRect screen(QPoint(), rootSize());
    const QString zero = QStringLiteral("00:00 - Tocalet");

    const struct {
        const char* name;
        QStringList keys;
        bool startsOrStops;
        bool full;
    } rounds[] = {
        {"全画面表示 by the arrows", {"Down", "Down", "Down", "Return"}, false, true},
        {"全画面表示 again by its access key", {"f"}, false, false},
        {"開始/停止 by its access key", {"s"}, true, false},
        {"全画面表示 a third time", {"Down", "Down", "Down", "Return"}, false, true},
        {"開始/停止 in full screen", {"Down", "Return"}, true, true},
    };
    bool counting = false;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(fromMenu(p, *id, r.keys)) << "the menu did not open, or stayed open";
        if (r.startsOrStops) counting = !counting;
        if (counting) {
            EXPECT_TRUE(RealProgram::waitFor([&] { return p.title() != zero; }, 5000))
                << "it did not start";
        }
        EXPECT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id) == r.full; }, 5000));
        EXPECT_TRUE(clientComesTo(*id, r.full ? screen : QRect(300, 300, 400, 200)))
            << RealProgram::clientRect(*id).x() << "," << RealProgram::clientRect(*id).y() << " "
            << RealProgram::clientRect(*id).width() << "x" << RealProgram::clientRect(*id).height();
    }
    // Stopped from the menu, the count holds still across a second's change.
    const QString stopped = RealProgram::waitFor(
                                [&]() -> std::optional<QString> {
                                    const QString before = p.title();
                                    QTest::qWait(1100);
                                    if (p.title() != before) return std::nullopt;
                                    return before;
                                },
                                6000)
                                .value_or(QString());
    EXPECT_FALSE(stopped.isEmpty()) << "it did not stop";
    EXPECT_NE(stopped, zero);

    // 閉じる, the last item, one step up from the top: the window goes, its place before full
    // screen and its full screen saved, and the strip stays.
    ASSERT_TRUE(fromMenu(p, *id, {"Up", "Return"}));
    EXPECT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
    const QByteArray saved = p.readSettings().value_or(QByteArray());
    EXPECT_TRUE(
        saved.contains("[Audience]\r\nLeft=300\r\nTop=300\r\nWidth=400\r\nHeight=200\r\n"
                       "Screen=screen\r\nFullScreen=1\r\n"))
        << saved.toStdString();
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.mainWindow(), p.window());
    EXPECT_EQ(p.title(), stopped);
}

// The root window a window stands on, which tells the X screen.
QString rootOf(const QString& id) {
    static const QRegularExpression root(QStringLiteral("Root window id: (0x[0-9a-f]+)"));
    return root.match(RealProgram::run(QStringLiteral("xwininfo"), {"-tree", "-id", id}))
        .captured(1);
}

QString rootOfScreen(const QString& display) {
    static const QRegularExpression root(QStringLiteral("Window id: (0x[0-9a-f]+)"));
    return root.match(RealProgram::run(QStringLiteral("xwininfo"), {"-display", display, "-root"}))
        .captured(1);
}

// Two X screens of one display, each with a window manager of its own, as a second X screen
// for a projector is run; Qt calls both "screen".
TEST(RealAudience, TheSecondXScreenChosenFromTheMenuTakesTheDisplayFillsItAndIsRemembered) {
    REQUIRE_DISPLAY();
    OwnDisplay own;
    ASSERT_TRUE(own.start(support::PrivateDisplay::Manager::Openbox, {{1920, 1080}, {1280, 720}}));
    const QString second = own.display.name() + QStringLiteral(".1");
    QTemporaryDir logs;
    support::ServiceProcess wm;
    ASSERT_TRUE(wm.start(QStringLiteral("openbox"), {},
                         support::environmentWith({QStringLiteral("DISPLAY=") + second}),
                         logs.filePath(QStringLiteral("openbox.log"))));
    ASSERT_TRUE(RealProgram::waitFor(
        [&] {
            return RealProgram::run(QStringLiteral("xprop"),
                                    {"-display", second, "-root", "_NET_SUPPORTING_WM_CHECK"})
                .contains(QStringLiteral("window id #"));
        },
        20'000));
    const QString firstRoot = rootOfScreen(own.display.name() + QStringLiteral(".0"));
    const QString secondRoot = rootOfScreen(second);
    ASSERT_FALSE(secondRoot.isEmpty());

    RealProgram p;
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    const auto first = openAudience(p);
    ASSERT_TRUE(first);
    EXPECT_EQ(rootOf(*first), firstRoot);

    // 大きな表示の画面, its second item: "screen 2 (1280×720)".
    ASSERT_TRUE(fromMenu(p, *first, {"Down", "Down", "Down", "Down", "Right", "Down", "Return"}));
    // Qt makes the window anew on the other X screen.
    const auto moved = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const auto id = p.audienceWindow();
            if (!id || rootOf(*id) != secondRoot) return std::nullopt;
            return id;
        },
        10'000);
    ASSERT_TRUE(moved) << "the display is not shown on the second screen";
    EXPECT_TRUE(QRect(0, 0, 1280, 720).contains(RealProgram::clientRect(*moved)));
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return p.readSettings().value_or(QByteArray()).contains("\r\nScreen=screen#2\r\n"); },
        5000))
        << p.readSettings().value_or(QByteArray()).toStdString();

    ASSERT_TRUE(fromMenu(p, *moved, {"f"}));
    ASSERT_TRUE(RealProgram::waitFor([&] { return fullScreen(*moved); }, 5000));
    EXPECT_TRUE(clientComesTo(*moved, QRect(0, 0, 1280, 720)));
    EXPECT_EQ(rootOf(*moved), secondRoot);
    // The strip on the first screen is left as it was.
    EXPECT_EQ(rootOf(p.window()), firstRoot);

    ASSERT_TRUE(fromMenu(p, *moved, {"c"}));
    ASSERT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
    const QByteArray saved = p.readSettings().value_or(QByteArray());
    EXPECT_TRUE(saved.contains("\r\nScreen=screen#2\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\nFullScreen=1\r\n")) << saved.toStdString();

    // Started again, it opens there, full screen on that screen alone.
    ASSERT_TRUE(p.closeByWindowManager());
    ASSERT_TRUE(p.launch(kOpen));
    ASSERT_TRUE(p.waitForMainWindow());
    const auto again = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const auto id = p.audienceWindow();
            if (!id || rootOf(*id) != secondRoot || !fullScreen(*id)) return std::nullopt;
            return id;
        },
        10'000);
    ASSERT_TRUE(again) << "not full screen on the second screen after a restart";
    EXPECT_TRUE(clientComesTo(*again, QRect(0, 0, 1280, 720)));
}

// The screens as the X server lists its monitors.
QString monitors() { return RealProgram::run(QStringLiteral("xrandr"), {"--listmonitors"}); }

// One X screen shown on two monitors, left and right, as RandR describes a desktop across two
// outputs; the right one then goes, as a projector unplugged. Qt 6.4 tells a monitor that is
// deleted as a screen removed.
TEST(RealAudience, AScreenThatGoesAwayWhileItIsOpenSendsItToOneThatIsAndThatIsSaved) {
    REQUIRE_DISPLAY();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "in a window");
        OwnDisplay own;
        ASSERT_TRUE(own.start(support::PrivateDisplay::Manager::Openbox, {{2560, 720}}));
        // The server may miss the first change of its monitors just after its start.
        ASSERT_TRUE(RealProgram::waitFor(
            [&] {
                RealProgram::run(QStringLiteral("xrandr"),
                                 {"--setmonitor", "left", "1280/339x720/191+0+0", "screen"});
                RealProgram::run(QStringLiteral("xrandr"),
                                 {"--setmonitor", "right", "1280/339x720/191+1280+0", "none"});
                return monitors().contains(QStringLiteral("Monitors: 2"));
            },
            10'000))
            << monitors().toStdString();
        RealProgram p;
        p.writeSettings(QByteArray("[Audience]\r\nLeft=1500\r\nTop=200\r\nWidth=400\r\n"
                                   "Height=200\r\nScreen=right\r\nFullScreen=") +
                        (full ? "1" : "0") + "\r\n");
        ASSERT_TRUE(p.launch(kOpen));
        ASSERT_TRUE(p.waitForMainWindow());
        const auto id = openAudience(p);
        ASSERT_TRUE(id);
        const QRect right(1280, 0, 1280, 720), left(0, 0, 1280, 720);
        if (full) {
            ASSERT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
            ASSERT_TRUE(clientComesTo(*id, right));
            // Full screen, it goes from one to the other from its menu, filling each.
            const QStringList screenItem = {"Down", "Down", "Down", "Down", "Right"};
            ASSERT_TRUE(fromMenu(p, *id, screenItem + QStringList{"Return"}));
            EXPECT_TRUE(clientComesTo(*id, left));
            ASSERT_TRUE(fromMenu(p, *id, screenItem + QStringList{"Down", "Return"}));
            EXPECT_TRUE(clientComesTo(*id, right));
            EXPECT_TRUE(fullScreen(*id));
        } else {
            ASSERT_TRUE(clientComesTo(*id, QRect(1500, 200, 400, 200)));
        }

        RealProgram::run(QStringLiteral("xrandr"), {"--delmonitor", "right"});
        ASSERT_TRUE(monitors().contains(QStringLiteral("Monitors: 1"))) << monitors().toStdString();
        EXPECT_TRUE(RealProgram::waitFor(
            [&] { return p.readSettings().value_or(QByteArray()).contains("\r\nScreen=left\r\n"); },
            5000))
            << p.readSettings().value_or(QByteArray()).toStdString();
        if (full) {
            EXPECT_TRUE(clientComesTo(*id, left));
            EXPECT_TRUE(RealProgram::waitFor([&] { return fullScreen(*id); }, 5000));
            // Out of full screen it comes to a place on the screen that is there, not to the
            // one it had on the screen that went.
            RealProgram::pressKeys(*id, {QStringLiteral("Escape")});
            EXPECT_TRUE(RealProgram::waitFor([&] { return !fullScreen(*id); }, 5000));
            EXPECT_TRUE(RealProgram::waitFor(
                [&] {
                    const QRect r = RealProgram::clientRect(*id);
                    return r.size() == QSize(400, 200) && left.contains(RealProgram::outer(*id));
                },
                5000))
                << RealProgram::outer(*id).x() << "," << RealProgram::outer(*id).y() << " "
                << RealProgram::clientRect(*id).width() << "x"
                << RealProgram::clientRect(*id).height();
        } else {
            EXPECT_TRUE(
                RealProgram::waitFor([&] { return left.contains(RealProgram::outer(*id)); }, 5000))
                << RealProgram::outer(*id).x() << "," << RealProgram::outer(*id).y();
        }
        // And so it stays once closed.
        ASSERT_TRUE(fromMenu(p, *id, {"c"}));
        ASSERT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
        const QByteArray saved = p.readSettings().value_or(QByteArray());
        EXPECT_TRUE(saved.contains("\r\nScreen=left\r\n")) << saved.toStdString();
        EXPECT_TRUE(left.contains(QRect(
            storedValue(saved, "Left").value_or(-1), storedValue(saved, "Top").value_or(-1),
            storedValue(saved, "Width").value_or(0), storedValue(saved, "Height").value_or(0))))
            << saved.toStdString();
    }
}

}  // namespace
