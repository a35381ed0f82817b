// The swap interval the Windows backend asks of WGL, read back under Wine on a virtual display:
// the driver offers WGL_EXT_swap_control there, so the request must take.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/Window.h"

namespace {

using SetSwapIntervalCall = BOOL(WINAPI*)(int);
using GetSwapIntervalCall = int(WINAPI*)();

long IgnoreMessages(platform::Window*, const platform::Message&)
{
    return 0;
}

template <typename Call> Call GetCall(const char* name)
{
    // WGL looks names up for the current context, so call this only after MakeCurrent. It gives
    // null for a function the driver lacks.
    return reinterpret_cast<Call>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// Sets the interval to 0 through WGL itself, then has the platform call change it and reads the
// result back from the driver.
TEST(WindowsSwapInterval, SyncAsksForAnIntervalOfOne)
{
    ASSERT_TRUE(platform::RegisterWindowClass(nullptr, IgnoreMessages));
    platform::Window* window = platform::CreateAppWindow("swap interval", 800, 600, false);
    ASSERT_NE(window, nullptr) << "no window: is there a display?";
    int depthBits = 0;
    platform::GLContext* context = platform::CreateContext(window, {32, 16}, &depthBits);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(platform::MakeCurrent(window, context));

    const auto setInterval = GetCall<SetSwapIntervalCall>("wglSwapIntervalEXT");
    const auto getInterval = GetCall<GetSwapIntervalCall>("wglGetSwapIntervalEXT");
    ASSERT_TRUE(setInterval && getInterval) << "this driver offers no swap interval";
    // Starting from 0 matters: if the interval were already 1, the last check would pass even when
    // SyncSwapsToDisplay did nothing.
    ASSERT_TRUE(setInterval(0));
    ASSERT_EQ(getInterval(), 0);
    EXPECT_TRUE(platform::SyncSwapsToDisplay(window));
    EXPECT_EQ(getInterval(), 1);

    // Undone in reverse order: the context is released before it is deleted, and the window goes
    // before its class.
    platform::ReleaseCurrent();
    platform::DeleteContext(context);
    platform::DestroyAppWindow(window);
    platform::UnregisterWindowClass();
}

}  // namespace
