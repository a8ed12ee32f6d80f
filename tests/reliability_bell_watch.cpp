// Prints "bell" and flushes for every bell rung on the X display (an XKB bell notification),
// until it is ended; "ready" first, once it listens.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return 2;
    int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
    if (!XkbQueryExtension(dpy, &opcode, &event, &error, &major, &minor)) return 3;
    XkbSelectEvents(dpy, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(dpy, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == event && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) {
            std::puts("bell");
            std::fflush(stdout);
        }
    }
}
