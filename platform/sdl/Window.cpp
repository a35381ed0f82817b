// The windowing services on SDL2: an SDL window with an OpenGL context, SDL's display modes,
// and its event queue standing in for the message queue.
#include "platform/Window.h"
#include <SDL.h>

namespace platform {

struct Window {
    SDL_Window* sdl;
};

struct GLContext {
    SDL_GLContext sdl;
};

namespace {

bool displayModeChanged = false;
WindowProcedure windowProcedure = nullptr;
Window* appWindow = nullptr;  // the window that messages are dispatched to
SDL_DisplayMode fullscreenMode{};
int reportedDepthBitsOverride = -1;
Uint32 quitEventType = (Uint32)-1;

Uint32 QuitEventType()
{
    if (quitEventType == (Uint32)-1)
        quitEventType = SDL_RegisterEvents(1);
    return quitEventType;
}

int TranslateKey(SDL_Keycode key)
{
    return key == SDLK_ESCAPE ? KeyEscape : static_cast<int>(key);
}

}  // namespace

bool RegisterWindowClass(InstanceHandle, WindowProcedure procedure)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL falls back to its offscreen and dummy drivers when no display answers. Those have
    // no screen, so they count as a display only when asked for by name (tests, capture).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (headless && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    windowProcedure = procedure;
    return true;
}

void UnregisterWindowClass()
{
    windowProcedure = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool ChangeDisplayMode(unsigned width, unsigned height, int bitsPerPixel)
{
    SDL_DisplayMode wanted{};
    wanted.w = static_cast<int>(width);
    wanted.h = static_cast<int>(height);
    wanted.format = bitsPerPixel == 32 ? SDL_PIXELFORMAT_RGB888 : 0;
    SDL_DisplayMode found{};
    if (!SDL_GetClosestDisplayMode(0, &wanted, &found))
        return false;
    if (found.w != wanted.w || found.h != wanted.h)
        return false;  // the display offers no mode of exactly this size
    fullscreenMode = found;
    displayModeChanged = true;
    return true;
}

void RestoreDisplayMode()
{
    // SDL puts the desktop mode back when the full-screen window goes; nothing else to undo.
    displayModeChanged = false;
}

void ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

Window* CreateAppWindow(const char* title, unsigned width, unsigned height, bool fullscreen)
{
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    flags |= fullscreen && displayModeChanged ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_BORDERLESS;

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* sdl = SDL_CreateWindow(title, 0, 0, static_cast<int>(width), static_cast<int>(height), flags);
    if (!sdl)
        return nullptr;
    if (flags & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowDisplayMode(sdl, &fullscreenMode);
    appWindow = new Window{sdl};
    return appWindow;
}

void DestroyAppWindow(Window* window)
{
    if (!window)
        return;
    SDL_DestroyWindow(window->sdl);
    if (window == appWindow)
        appWindow = nullptr;
    delete window;
}

GLContext* CreateContext(Window* window, const PixelFormat& request, int* depthBits)
{
    // Any legacy (compatibility) context will do: the intro draws in immediate mode.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, request.colorBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext sdl = SDL_GL_CreateContext(window->sdl);
    if (!sdl)
        return nullptr;
    int bits = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &bits);
    *depthBits = reportedDepthBitsOverride >= 0 ? reportedDepthBitsOverride : bits;
    return new GLContext{sdl};
}

bool MakeCurrent(Window* window, GLContext* context)
{
    return SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0;
}

void ReleaseCurrent()
{
    SDL_Window* current = SDL_GL_GetCurrentWindow();
    if (current)
        SDL_GL_MakeCurrent(current, nullptr);
}

void DeleteContext(GLContext* context)
{
    if (!context)
        return;
    SDL_GL_DeleteContext(context->sdl);
    delete context;
}

void SwapBuffers(Window* window)
{
    SDL_GL_SwapWindow(window->sdl);
}

// Interval 1 rather than adaptive sync (-1): a late frame waits for the next refresh instead of
// tearing the scroller, and every backend paces the same way.
bool SyncSwapsToDisplay(Window*)
{
    return SDL_GL_SetSwapInterval(1) == 0;
}

void OverrideReportedDepthBits(int bits)
{
    reportedDepthBitsOverride = bits;
}

bool TakeMessage(Message& message)
{
    SDL_Event event;
    if (SDL_PollEvent(&event)) {
        message = Message{MessageType::Other, 0, 0, {}};
        if (event.type == QuitEventType()) {
            message.type = MessageType::Quit;
            message.exitCode = event.user.code;
        } else if (event.type == SDL_QUIT
                   || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            message.type = MessageType::Close;
        } else if (event.type == SDL_KEYDOWN) {
            message.type = MessageType::KeyDown;
            message.key = TranslateKey(event.key.keysym.sym);
        }
        return true;
    }
    return false;
}

void PostQuitMessage(int exitCode)
{
    SDL_Event event{};
    event.type = QuitEventType();
    event.user.code = exitCode;
    SDL_PushEvent(&event);
}

void DispatchWindowMessage(const Message& message)
{
    if (windowProcedure)
        windowProcedure(appWindow, message);
}

}  // namespace platform
