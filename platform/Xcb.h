#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

// What the platform code that speaks to the X server directly shares; included only there.
namespace platform::xcb {

// The application's X connection, or none on another platform (offscreen, Wayland).
inline xcb_connection_t* connection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A reply, which xcb allocates with malloc.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The atom of the name, XCB_ATOM_NONE when the server gives none.
inline xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace platform::xcb
