#include "platform/StackAbove.h"

#include <QWidget>
#include <cstdint>
#include <cstdlib>

#include "platform/Xcb.h"

namespace platform {

namespace {

// The first value of a 32-bit property, 0 when it has none.
std::uint32_t firstValue(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type) {
    const xcb::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    const xcb::Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    return reply ? reply->root : XCB_NONE;
}

void setValue(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              std::uint32_t value) {
    if (value == 0)
        xcb_delete_property(c, window, property);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32, 1, &value);
}

}  // namespace

void TStackAbove::set(bool above) {
    xcb_connection_t* c = xcb::connection();
    if (!c || above == active_) return;
    const auto window = static_cast<xcb_window_t>(window_.winId());
    const xcb_atom_t type = xcb::atomNamed(c, "_NET_WM_WINDOW_TYPE");
    if (above) {
        savedOwner_ = firstValue(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        savedType_ = firstValue(c, window, type, XCB_ATOM_ATOM);
        // Transient for the root window: for the whole program rather than for one window.
        setValue(c, window, type, XCB_ATOM_ATOM, xcb::atomNamed(c, "_NET_WM_WINDOW_TYPE_UTILITY"));
        setValue(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, rootOf(c, window));
    } else {
        setValue(c, window, type, XCB_ATOM_ATOM, savedType_);
        setValue(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, savedOwner_);
    }
    active_ = above;
    xcb_flush(c);
}

}  // namespace platform
