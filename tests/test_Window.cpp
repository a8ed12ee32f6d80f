#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSize>
#include <QStringList>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "support/RealProgram.h"

// Last: Xlib defines names such as None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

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

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A connection of the test's own to the X server, watching from before the program starts every
// window made on the root: the size each had when made, the sizes it was configured to, and
// whether it was mapped by then.
class WindowWatch {
public:
    struct Size {
        QSize size;
        bool mapped;  // given after the window's first map
    };

    WindowWatch() : dpy_(XOpenDisplay(nullptr)) {
        if (!dpy_) return;
        XSetErrorHandler(ignoreErrors);
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
    }
    ~WindowWatch() {
        stop();
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }
    Display* display() const { return dpy_; }

    // Reads the events on a thread of its own until stop(): a new window is watched within a
    // moment of its making, before a window manager can map it. Nothing else may use the
    // connection meanwhile.
    void start() {
        thread_ = std::thread([this] {
            while (!stopped_) {
                pollfd connection{ConnectionNumber(dpy_), POLLIN, 0};
                if (XPending(dpy_) == 0) ::poll(&connection, 1, 5);
                take();
            }
        });
    }
    // Stops the thread and takes the events that have come until now.
    void stop() {
        stopped_ = true;
        if (thread_.joinable()) thread_.join();
        if (!dpy_) return;
        XSync(dpy_, False);
        take();
    }

private:
    void take() {
        while (XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy_)) {
                XSelectInput(dpy_, e.xcreatewindow.window, StructureNotifyMask);
                windows_.push_back({e.xcreatewindow.window,
                                    {{QSize(e.xcreatewindow.width, e.xcreatewindow.height), false}},
                                    false});
            } else if (e.type == ConfigureNotify) {
                if (Watched* w = find(e.xconfigure.window))
                    w->sizes.push_back({QSize(e.xconfigure.width, e.xconfigure.height), w->mapped});
            } else if (e.type == MapNotify) {
                if (Watched* w = find(e.xmap.window)) w->mapped = true;
            }
        }
    }

public:
    // The sizes of the mapped window whose _NET_WM_PID is pid, in order, beginning with the one
    // it was made with.
    std::optional<std::vector<Size>> sizesOf(qint64 pid) {
        const Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
        for (const Watched& w : windows_) {
            if (!w.mapped) continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, w.id, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) != Success ||
                !data)
                continue;
            const long owner = (format == 32 && items == 1) ? *reinterpret_cast<long*>(data) : -1;
            XFree(data);
            if (owner == pid) return w.sizes;
        }
        return std::nullopt;
    }

private:
    struct Watched {
        Window id;
        std::vector<Size> sizes;
        bool mapped;
    };
    Watched* find(Window id) {
        for (Watched& w : windows_)
            if (w.id == id) return &w;
        return nullptr;
    }

    Display* dpy_;
    std::vector<Watched> windows_;
    std::thread thread_;
    std::atomic<bool> stopped_ = false;
};

TEST(RealWindow, MapsAtItsStoredSizeAndIsNotResizedAfterwards) {
    REQUIRE_DISPLAY();
    RealProgram program;
    // An outer width of 300 under openbox's frame (1, 20, 1, 5) is a client 298 wide; a height
    // of 80 is the full strip, a client 55 high.
    program.writeSettings("[Window]\r\nLeft=120\r\nTop=140\r\nWidth=300\r\nHeight=80\r\n");
    WindowWatch watch;
    ASSERT_TRUE(watch.ok());
    watch.start();
    ASSERT_TRUE(program.start());
    // Counting for a second gives the window manager's late answers time to come.
    program.click(kStartX, kStartY);
    ASSERT_TRUE(RealProgram::waitFor(
        [&] { return program.title() == QStringLiteral("00:01 - Tocalet"); }, 5000));
    watch.stop();
    const auto sizes = watch.sizesOf(program.pid());
    ASSERT_TRUE(sizes.has_value()) << "the program's window was not seen to map";
    std::optional<QSize> atMap;
    for (const WindowWatch::Size& s : *sizes) {
        if (!s.mapped) atMap = s.size;
    }
    ASSERT_TRUE(atMap.has_value());
    EXPECT_EQ(*atMap, QSize(298, 55));
    for (const WindowWatch::Size& s : *sizes) {
        if (s.mapped) {
            EXPECT_EQ(s.size, QSize(298, 55)) << "configured after the map";
        }
    }
    EXPECT_EQ(RealProgram::frameExtents(program.window()), QMargins(1, 20, 1, 5));
}

// How many columns of the bar (client 0, 28, 209 x 13 in the design) are filled: navy, or the
// darker navy of the filled part's edge columns.
std::optional<int> filledColumns(Display* dpy, Window window) {
    XImage* image = XGetImage(dpy, window, 0, 28, 209, 13, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    int filled = 0;
    for (int x = 1; x < 208; ++x) {
        const unsigned long pixel = XGetPixel(image, x, 6) & 0xFFFFFF;
        if (pixel == 0x000080 || pixel == 0x000040) ++filled;
    }
    XDestroyImage(image);
    return filled;
}

TEST(RealWindow, CountingChangesTheTitleEachSecondAndGrowsTheBarTickByTick) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    WindowWatch x;
    ASSERT_TRUE(x.ok());
    const Window window = program.window().toULong(nullptr, 0);
    ASSERT_EQ(filledColumns(x.display(), window), 0);

    program.click(kStartX, kStartY);
    QStringList titles;
    std::vector<int> widths;
    QElapsedTimer clock;
    clock.start();
    while (titles.size() < 5 && clock.elapsed() < 20000) {
        const QString t = program.title();
        if (titles.isEmpty() || titles.last() != t) titles << t;
        if (const auto w = filledColumns(x.display(), window);
            w && (widths.empty() || widths.back() != *w))
            widths.push_back(*w);
        QTest::qWait(20);
    }
    EXPECT_EQ(titles, QStringList({"00:00 - Tocalet", "00:01 - Tocalet", "00:02 - Tocalet",
                                   "00:03 - Tocalet", "00:04 - Tocalet"}));
    // With no alarm set the bar's 120 ticks span its 207 inner columns: each width shown is
    // that of a whole number of ticks, and they only grow.
    ASSERT_GE(widths.size(), 5u);
    for (size_t i = 0; i < widths.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "width " << widths[i]);
        bool ofTicks = false;
        for (int k = 0; k <= 120; ++k) ofTicks = ofTicks || k * 207 / 120 == widths[i];
        EXPECT_TRUE(ofTicks);
        if (i > 0) {
            EXPECT_GT(widths[i], widths[i - 1]);
        }
    }
}

}  // namespace
