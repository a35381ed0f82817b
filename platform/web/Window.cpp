// The windowing services in a web page: the page's canvas with a WebGL context drawn through
// our OpenGL layer (gl/), key presses from the page standing in for the message queue.
#include "platform/Window.h"
#include <emscripten.h>
#include "platform/web/PageServices.h"
#include "platform/web/gl/GlLayer.h"

namespace platform {

// The size the intro draws at; the drawing buffer has the canvas's pixels on the screen, and
// the GL layer maps the one onto the other.
struct Window {
    unsigned width;
    unsigned height;
};

struct GLContext { };

namespace {

WindowProcedure windowProcedure = nullptr;
Window* appWindow = nullptr;
// Key presses and posted quits, oldest first, in a ring. The loop takes every waiting message
// before each frame, so the ring fills only with 64 messages between two frames; one more is
// dropped.
constexpr unsigned QueueSize = 64;
Message queue[QueueSize];
unsigned queueFirst = 0;
unsigned queueCount = 0;

void Post(const Message& message)
{
    if (queueCount == QueueSize)
        return;
    queue[(queueFirst + queueCount) % QueueSize] = message;
    ++queueCount;
}
int reportedDepthBitsOverride = -1;
int bufferWidth = 0;
int bufferHeight = 0;

// Gives the drawing buffer the canvas's screen pixels, and the GL layer its new size.
void FitDrawingBuffer()
{
    int width = 0;
    int height = 0;
    PageFitDrawingBuffer(&width, &height);
    if (width == bufferWidth && height == bufferHeight)
        return;
    bufferWidth = width;
    bufferHeight = height;
    webgl::ResizeGlLayer(width, height);
}

}  // namespace

bool RegisterWindowClass(InstanceHandle, WindowProcedure procedure)
{
    windowProcedure = procedure;
    PageListenKeys(1);
    return true;
}

void UnregisterWindowClass()
{
    PageListenKeys(0);
    windowProcedure = nullptr;
    queueCount = 0;
}

// The display keeps its mode: in full screen the canvas's box grows to the screen, and its
// drawing buffer with it.
bool ChangeDisplayMode(unsigned, unsigned, int)
{
    return PageRequestFullscreen() != 0;
}

void RestoreDisplayMode()
{
    PageExitFullscreen();
}

void ShowCursor(bool show)
{
    PageShowCursor(show ? 1 : 0);
}

Window* CreateAppWindow(const char* title, unsigned width, unsigned height, bool)
{
    PageSetTitle(title);
    appWindow = new Window{width, height};
    return appWindow;
}

void DestroyAppWindow(Window* window)
{
    if (window == appWindow)
        appWindow = nullptr;
    delete window;
}

GLContext* CreateContext(Window* window, const PixelFormat&, int* depthBits)
{
    if (!window)
        return nullptr;
    const int bits = PageCreateContext();
    if (bits < 0)
        return nullptr;
    if (!webgl::StartGlLayer(static_cast<int>(window->width), static_cast<int>(window->height))) {
        PageDeleteContext();
        return nullptr;
    }
    bufferWidth = static_cast<int>(window->width);
    bufferHeight = static_cast<int>(window->height);
    FitDrawingBuffer();
    *depthBits = reportedDepthBitsOverride >= 0 ? reportedDepthBitsOverride : bits;
    return new GLContext;
}

bool MakeCurrent(Window*, GLContext* context)
{
    return context != nullptr;  // the page's one context is current from its making
}

void ReleaseCurrent() { }

void DeleteContext(GLContext* context)
{
    if (!context)
        return;
    webgl::StopGlLayer();
    PageDeleteContext();
    delete context;
}

// The intro's loop stays as on the desktop: render, swap, look at the queue. The swap waits
// for the browser's next animation frame (ASYNCIFY puts the program's stack aside meanwhile),
// so the browser shows each frame, runs its events and its audio pulls between two frames,
// and paces the loop at the display's rate. The next frame is drawn at the canvas's size on
// the screen then.
void SwapBuffers(Window*)
{
    PageSwapBuffers();
    FitDrawingBuffer();
}

bool SyncSwapsToDisplay(Window*)
{
    return true;  // the page swaps at the browser's animation frames, which follow the display
}

void OverrideReportedDepthBits(int bits)
{
    reportedDepthBitsOverride = bits;
}

bool TakeMessage(Message& message)
{
    if (queueCount == 0)
        return false;
    message = queue[queueFirst];
    queueFirst = (queueFirst + 1) % QueueSize;
    --queueCount;
    return true;
}

void DispatchWindowMessage(const Message& message)
{
    if (windowProcedure)
        windowProcedure(appWindow, message);
}

void PostQuitMessage(int exitCode)
{
    Post(Message{MessageType::Quit, 0, exitCode, {}});
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void WebKeyDown(int key)
{
    platform::Post(platform::Message{platform::MessageType::KeyDown, key, 0, {}});
}
