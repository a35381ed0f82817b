// The window the Linux backend makes, as SDL records it: borderless when windowed (no frame or
// caption under a window manager), and full screen only on a display mode switched before; and
// the live loop's frames paced by the display.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/Window.h"
#include "shell/OpenGL.h"

namespace {

long IgnoreMessages(platform::Window*, const platform::Message&)
{
    return 0;
}

// The SDL flags of a window made with this full-screen request, after a mode switch or not.
Uint32 FlagsOfWindow(bool fullscreen, bool switchMode)
{
    EXPECT_TRUE(platform::RegisterWindowClass(nullptr, IgnoreMessages));
    bool switched = false;
    if (switchMode)
        switched = platform::ChangeDisplayMode(800, 600, 32);
    platform::Window* window = platform::CreateAppWindow("test", 800, 600, fullscreen);
    int depthBits = 0;
    platform::GLContext* context = window ? platform::CreateContext(window, {32, 16}, &depthBits) : nullptr;
    Uint32 flags = 0;
    if (context && platform::MakeCurrent(window, context))
        flags = SDL_GetWindowFlags(SDL_GL_GetCurrentWindow());
    platform::ReleaseCurrent();
    platform::DeleteContext(context);
    platform::DestroyAppWindow(window);
    if (switched)
        platform::RestoreDisplayMode();
    platform::UnregisterWindowClass();
    return flags;
}

TEST(SdlWindow, WindowedIsBorderless)
{
    const Uint32 flags = FlagsOfWindow(false, false);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
}

TEST(SdlWindow, FullScreenOnlyAfterTheModeSwitch)
{
    const Uint32 flags = FlagsOfWindow(true, false);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN) << "full screen without a switched display mode";
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
}

class QuitAtOnce : public COpenGL {
public:
    QuitAtOnce() : COpenGL("test", 800, 600, false, nullptr) { }
    void Render() override { }
    platform::Window* GetWindow() const { return hWnd; }
};

// The message loop asks for swap interval 1 (offscreen, SDL records the interval it was given),
// and the request says it took.
TEST(SdlWindow, RunAsksForASwapIntervalOfOne)
{
    QuitAtOnce window;
    ASSERT_EQ(SDL_GL_SetSwapInterval(0), 0);
    ASSERT_EQ(SDL_GL_GetSwapInterval(), 0);
    platform::PostQuitMessage(7);
    EXPECT_EQ(window.Run(), 7);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);

    ASSERT_EQ(SDL_GL_SetSwapInterval(0), 0);
    EXPECT_TRUE(platform::SyncSwapsToDisplay(window.GetWindow()));
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
}

}  // namespace
