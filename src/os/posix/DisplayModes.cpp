/*
 * Lists the width and height of the modes that the primary output offers, asked of the X server
 * through RandR. The path runs from the connection to the root window, the screen resources, one
 * chosen output and that output's mode ids, which are then matched with the resources' mode table.
 * A step that fails ends the search with an empty list, so callers cannot tell a missing server
 * from an output without modes.
 */
#include "os/DisplayModes.h"

#include <cstdlib>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace os {

namespace {

// xcb hands out replies allocated with malloc, so they go back through free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The output the server calls primary, else the first one that has modes.
xcb_randr_output_t primaryOutput(xcb_connection_t* connection, xcb_window_t root,
                                 const xcb_randr_get_screen_resources_current_reply_t& resources) {
    const Reply<xcb_randr_get_output_primary_reply_t> primary(xcb_randr_get_output_primary_reply(
        connection, xcb_randr_get_output_primary(connection, root), nullptr));
    // Taken without looking at its modes; a primary output that has none leads to an empty list.
    if (primary && primary->output != XCB_NONE)
        return primary->output;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(&resources);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(&resources);
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            connection, xcb_randr_get_output_info(connection, outputs[i], XCB_CURRENT_TIME),
            nullptr));
        if (info && xcb_randr_get_output_info_modes_length(info.get()) > 0)
            return outputs[i];
    }
    return XCB_NONE;
}

} // namespace

std::vector<DisplayMode> primaryDisplayModes() {
    std::vector<DisplayMode> modes;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return modes;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // The iterator has no random access, so it is stepped: for display ":0.1" the screen number is
    // 1 and one step is taken.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return modes;
    const xcb_window_t root = screens.data->root;

    // The connection caches this reply and owns it, so it must not be freed.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection.get(), &xcb_randr_id);
    if (!extension || !extension->present)
        return modes;
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            connection.get(), xcb_randr_get_screen_resources_current(connection.get(), root),
            nullptr));
    if (!resources)
        return modes;
    const xcb_randr_output_t output = primaryOutput(connection.get(), root, *resources);
    if (output == XCB_NONE)
        return modes;
    const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        connection.get(), xcb_randr_get_output_info(connection.get(), output, XCB_CURRENT_TIME),
        nullptr));
    if (!info)
        return modes;

    // These arrays lie inside the two replies and stay valid only while the replies are held.
    const xcb_randr_mode_info_t* known =
        xcb_randr_get_screen_resources_current_modes(resources.get());
    const int knownCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
    const xcb_randr_mode_t* offered = xcb_randr_get_output_info_modes(info.get());
    const int offeredCount = xcb_randr_get_output_info_modes_length(info.get());
    // An output names its modes by id only; the sizes are in the resources. The output's order is
    // kept, and sizes may repeat: 1920x1080 at 60 and at 50 Hz are two ids and give two equal
    // entries.
    for (int i = 0; i < offeredCount; ++i)
        for (int k = 0; k < knownCount; ++k)
            if (known[k].id == offered[i])
                modes.push_back({known[k].width, known[k].height});
    return modes;
}

} // namespace os
