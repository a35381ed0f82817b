// The window, its OpenGL context, the display mode, the cursor and the message queue:
// the small set of windowing services the shell needs, on top of SDL.
#pragma once
#include <cstdint>

namespace platform {

struct Window;     // one top-level window with a client area of a fixed size
struct GLContext;  // an OpenGL rendering context made for a window

using InstanceHandle = void*;  // the program instance; unused on this platform

// Starts the windowing system; false when there is no display to open windows on.
// Every successful call is paired with one UnregisterWindowClass.
bool RegisterWindowClass();
void UnregisterWindowClass();

// Switches the display to width x height (and bitsPerPixel where the driver reports it) for a
// full-screen window. False, with nothing changed, when the display does not offer that mode.
bool ChangeDisplayMode(unsigned width, unsigned height, int bitsPerPixel);
void RestoreDisplayMode();

// Hides or shows the mouse cursor.
void ShowCursor(bool show);

// Creates a visible window with a client area of width x height at screen position (0, 0):
// full screen on the switched mode, or a borderless popup. Null on failure.
Window* CreateAppWindow(const char* title, unsigned width, unsigned height, bool fullscreen);
void DestroyAppWindow(Window* window);
void GetWindowRect(Window* window, int* x, int* y, int* width, int* height);

// Pixel format request: double-buffered RGBA with the given colour and depth bits.
struct PixelFormat {
    int colorBits;
    int depthBits;
};
// Makes a context on the window with the closest format; reports the depth bits it got.
GLContext* CreateContext(Window* window, const PixelFormat& request, int* depthBits);
bool MakeCurrent(Window* window, GLContext* context);
void ReleaseCurrent();
void DeleteContext(GLContext* context);
void SwapBuffers(Window* window);

// Test seam: report this many depth bits for every new context instead of the real count
// (negative: the real count).
void OverrideReportedDepthBits(int bits);

// The message queue.
enum class MessageType { None, Quit, Close, KeyDown, Other };
struct Message {
    MessageType type;
    int key;       // KeyDown: the key code (KeyEscape for Escape)
    int exitCode;  // Quit: the code passed to PostQuitMessage
};
constexpr int KeyEscape = 27;

// Takes the next waiting message off the queue; false when none is waiting.
bool PeekMessage(Message& message);
void PostQuitMessage(int exitCode);
// Puts a close request or a key press on the queue, as the user would.
void PostCloseRequest();
void PostKeyDown(int key);

}  // namespace platform
