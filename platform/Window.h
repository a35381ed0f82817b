// The window, its OpenGL context, the display mode, the cursor and the message queue: the
// small set of windowing services the shell needs. Each system has its own backend.
#pragma once
#include <cstdint>

namespace platform {

struct Window;     // one top-level window with a client area of a fixed size
struct GLContext;  // an OpenGL rendering context made for a window

using InstanceHandle = void*;  // the program instance, as the process entry received it

// A message taken off the queue.
enum class MessageType { None, Quit, Close, KeyDown, Other };
struct Message {
    MessageType type;
    int key;       // KeyDown: the key code (KeyEscape for Escape)
    int exitCode;  // Quit: the code passed to PostQuitMessage
    // The system's own record of the message, for dispatching it.
    alignas(8) unsigned char native[64];
};
constexpr int KeyEscape = 27;

// The window procedure: receives close requests, key presses and every other message that
// is dispatched to the window. Its result goes back to the system.
using WindowProcedure = long (*)(Window* window, const Message& message);

// Registers the program's window class with its procedure; false when the windowing system
// cannot be started or refuses the class. Every successful call is paired with one
// UnregisterWindowClass.
bool RegisterWindowClass(InstanceHandle instance, WindowProcedure procedure);
void UnregisterWindowClass();

// Switches the display to width x height at bitsPerPixel for a full-screen window. False,
// with nothing changed, when the display refuses that mode.
bool ChangeDisplayMode(unsigned width, unsigned height, int bitsPerPixel);
void RestoreDisplayMode();

// Hides or shows the mouse cursor.
void ShowCursor(bool show);

// Creates a visible window with a client area of width x height whose outer top-left corner
// is at screen position (0, 0): full screen on the switched mode, or a popup with a thin
// border where the system draws one. Null on failure.
Window* CreateAppWindow(const char* title, unsigned width, unsigned height, bool fullscreen);
void DestroyAppWindow(Window* window);

// Pixel format request: double-buffered RGBA with the given colour and depth bits.
struct PixelFormat {
    int colorBits;
    int depthBits;
};
// Makes a context on the window with the closest format and reports the depth bits that
// format has. Null on failure; a format with fewer depth bits than requested may be refused
// before any context is made.
GLContext* CreateContext(Window* window, const PixelFormat& request, int* depthBits);
bool MakeCurrent(Window* window, GLContext* context);
void ReleaseCurrent();
void DeleteContext(GLContext* context);
void SwapBuffers(Window* window);
// Asks the current context to show each swapped frame at the display's next refresh (swap
// interval 1), so that the display paces the frames; false, with nothing changed, where the
// driver offers no way to ask.
bool SyncSwapsToDisplay(Window* window);

// Test seam: report this many depth bits for every new context instead of the real count
// (negative: the real count).
void OverrideReportedDepthBits(int bits);

// Takes the next waiting message off the queue; false when none is waiting.
bool TakeMessage(Message& message);
// Translates a message taken off the queue and hands it to the window procedure.
void DispatchWindowMessage(const Message& message);
void PostQuitMessage(int exitCode);

}  // namespace platform
