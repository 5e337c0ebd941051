/*
 * Reports 32 bits per pixel where the session blends windows and 24 where it does not. A Wayland
 * session counts as blending without a query; otherwise the X server is asked whether a
 * compositing manager runs. An unreachable server counts as none.
 */
#include "os/DisplayDepth.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace os {

namespace {

constexpr int kBlended = 32;
constexpr int kOpaque = 24;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool x11Composited() {
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screen), xcb_disconnect);
    // xcb_connect returns an object even on failure, so the error is asked for separately.
    if (xcb_connection_has_error(connection.get()))
        return false;
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
    // The 1 asks for an existing atom only: if nobody has named it, nobody owns the selection.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection.get(),
                              xcb_intern_atom(connection.get(), 1,
                                              static_cast<uint16_t>(name.size()), name.constData()),
                              nullptr),
        std::free);
    if (!atom || atom->atom == XCB_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(
            connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr),
        std::free);
    return owner && owner->owner != XCB_NONE;
}

} // namespace

int DisplayBitsPerPixel() {
    // With QT_QPA_PLATFORM set to xcb, Qt draws through X11 even inside a Wayland session.
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                         !qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb"));
    if (wayland)
        return kBlended;
    return x11Composited() ? kBlended : kOpaque;
}

} // namespace os
