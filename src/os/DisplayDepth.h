#pragma once

namespace os {

// 32 when the windowing system blends per-pixel alpha, so translucent windows
// show as drawn: on Wayland always, on X11 while a compositing manager runs,
// on Windows when the display runs at 32 bits per pixel. Otherwise the depth
// without alpha (24).
int DisplayBitsPerPixel();

// Switches the primary display to 32 bits per pixel when it runs at another
// depth, for this session only (nothing stored). Answers 0 when it already
// ran at 32 bits, was switched, or its mode could not be read; otherwise the
// system's result code. POSIX systems never change the mode.
int raisePrimaryDisplayTo32Bits();

} // namespace os
