// The display facilities against what Wine's display driver reports. The
// display mode is shared by every program of the Wine prefix, so the depth
// cases put it back and the program runs alone (tests/unit/CMakeLists.txt).

#include "os/DisplayDepth.h"
#include "os/DisplayModes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

DEVMODEW currentMode() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    EXPECT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    return mode;
}

bool sameSize(const os::DisplayMode& a, const os::DisplayMode& b) {
    return a.width == b.width && a.height == b.height;
}

class Win32DisplayDepth : public ::testing::Test {
protected:
    // As a player's tampered desktop would be, for this session only.
    static LONG runAt(DWORD bitsPerPixel) {
        DEVMODEW mode = currentMode();
        mode.dmBitsPerPel = bitsPerPixel;
        mode.dmFields |= DM_BITSPERPEL;
        return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    }

    // Back to the mode stored for the display.
    void TearDown() override {
        EXPECT_EQ(ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr),
                  DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(currentMode().dmBitsPerPel, 32u);
    }
};

} // namespace

TEST(Win32DisplayModes, OfferTheCurrentSizeAtEachDepth) {
    const std::vector<os::DisplayMode> modes = os::primaryDisplayModes();
    ASSERT_FALSE(modes.empty());
    for (const os::DisplayMode& mode : modes) {
        EXPECT_GT(mode.width, 0);
        EXPECT_GT(mode.height, 0);
    }
    const DEVMODEW current = currentMode();
    const os::DisplayMode size{static_cast<int>(current.dmPelsWidth),
                               static_cast<int>(current.dmPelsHeight)};
    // Wine offers each size at more than one depth; the list keeps every one
    // and leaves merging them to the resolution choices.
    EXPECT_GE(std::count_if(modes.begin(), modes.end(),
                            [&](const os::DisplayMode& mode) { return sameSize(mode, size); }),
              2);
}

TEST_F(Win32DisplayDepth, ReadsTheDepthTheDisplayRunsAt) {
    EXPECT_EQ(os::DisplayBitsPerPixel(), 32);
    ASSERT_EQ(runAt(16), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(os::DisplayBitsPerPixel(), 16);
}

TEST_F(Win32DisplayDepth, TheStartUpFixRaisesALowerDepthTo32BitsAndKeepsTheSize) {
    const DEVMODEW before = currentMode();
    // Already at 32 bits: nothing to do.
    EXPECT_EQ(os::raisePrimaryDisplayTo32Bits(), 0);
    EXPECT_EQ(currentMode().dmBitsPerPel, 32u);

    ASSERT_EQ(runAt(16), DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(currentMode().dmBitsPerPel, 16u);
    EXPECT_EQ(os::raisePrimaryDisplayTo32Bits(), 0);
    const DEVMODEW after = currentMode();
    EXPECT_EQ(after.dmBitsPerPel, 32u);
    EXPECT_EQ(os::DisplayBitsPerPixel(), 32);
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
}
