#pragma once

namespace os {

// 32 when the windowing system blends per-pixel alpha, so translucent windows
// show as drawn: on Wayland always, on X11 while a compositing manager runs,
// on Windows when the display runs at 32 bits per pixel. Otherwise the depth
// without alpha (24).
int DisplayBitsPerPixel();

} // namespace os
