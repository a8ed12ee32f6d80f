// Starts a program and reports how long it took until one of its windows became viewable, and
// until that window showed its first painted pixels.
// usage: mapwatch PROGRAM [ARGS...]
// Prints "pid=P map_ms=T paint_ms=T window=W" on standard output and leaves the program
// running. The clock starts right before the fork and stops at the first map event after which a
// window whose _NET_WM_PID is the program's is viewable (mapped, and so is the window manager's
// frame around it). Waiting for events costs no polling and adds no delay, unlike a search loop.
// The first paint is found afterwards by looking at a pixel of the window every quarter of a
// millisecond: a new window shows the black root below it until the program draws.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long windowPid(Display* dpy, Window w, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && items == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) != 0 && a.map_state == IsViewable;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The pixel at the client's (2, 2), or black while it cannot be read.
unsigned long pixelAt(Display* dpy, Window w) {
    XImage* image = XGetImage(dpy, w, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: mapwatch PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fputs("mapwatch: no display\n", stderr);
        return 2;
    }
    // Windows come and go while they are looked at; a vanished one is simply not ours.
    XSetErrorHandler(ignoreErrors);
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    const Window root = DefaultRootWindow(dpy);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double t0 = monotonicMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (pid < 0) return 2;

    // Every window made on the root since the fork is a candidate: its _NET_WM_PID may be set
    // only after it was made, and the window manager may map the frame before or after it
    // reparents the window into it, so each map event looks at them all again.
    std::vector<Window> candidates;
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            candidates.push_back(e.xcreatewindow.window);
            XSelectInput(dpy, e.xcreatewindow.window, StructureNotifyMask);
        }
        if (e.type != MapNotify) continue;
        for (Window w : candidates) {
            if (windowPid(dpy, w, pidAtom) == pid && viewable(dpy, w)) {
                const double mapMs = monotonicMs() - t0;
                double paintMs = -1;
                while (paintMs < 0 && monotonicMs() - t0 < 10000) {
                    if (pixelAt(dpy, w) != 0)
                        paintMs = monotonicMs() - t0;
                    else
                        usleep(250);
                }
                std::printf("pid=%ld map_ms=%.1f paint_ms=%.1f window=0x%lx\n",
                            static_cast<long>(pid), mapMs, paintMs, w);
                return 0;
            }
        }
    }
}
