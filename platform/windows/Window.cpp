// The windowing services on Win32 and WGL: the registered "COPENGL" class, a popup window,
// the display-mode switch, the pixel format and rendering context, and the message queue.
#include "platform/Window.h"

#include <windows.h>

#include <cstring>

#include "platform/windows/ExtensionList.h"

namespace platform {

struct Window {
    HWND hWnd;
    HDC hDC;  // the window's own device context (the class has CS_OWNDC)
};

struct GLContext {
    HGLRC hRC;
};

namespace {

constexpr const char* ClassName = "COPENGL";

WindowProcedure windowProcedure = nullptr;
HINSTANCE programInstance = nullptr;
Window* appWindow = nullptr;  // the one window the procedure is told about
int reportedDepthBitsOverride = -1;

using SwapIntervalCall = BOOL(WINAPI*)(int);
using ExtensionsCall = const char*(WINAPI*)(HDC);  // wglGetExtensionsStringARB

// A WGL extension's entry point for the current context, or null.
template <typename Call> Call GetExtensionCall(const char* name)
{
    return reinterpret_cast<Call>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

static_assert(sizeof(MSG) <= sizeof(Message::native), "a Win32 message fits the record");

// Close requests and key presses go to the program's procedure; everything else to the
// system's default one. The close request is not passed on, so it never destroys the window.
LRESULT CALLBACK ClassProcedure(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (windowProcedure && (msg == WM_CLOSE || msg == WM_KEYDOWN)) {
        Message message{msg == WM_CLOSE ? MessageType::Close : MessageType::KeyDown, 0, 0, {}};
        message.key = msg == WM_KEYDOWN ? (wParam == VK_ESCAPE ? KeyEscape : static_cast<int>(wParam)) : 0;
        return windowProcedure(appWindow, message);
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterWindowClass(InstanceHandle instance, WindowProcedure procedure)
{
    windowProcedure = procedure;
    programInstance = instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = ClassProcedure;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = programInstance;
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = ClassName;
    if (RegisterClassA(&wc))
        return true;
    // The class outlives a window made earlier in this process (tests make several).
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void UnregisterWindowClass()
{
    // The class is never unregistered: the process ends soon after the window goes.
    windowProcedure = nullptr;
}

bool ChangeDisplayMode(unsigned width, unsigned height, int bitsPerPixel)
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void RestoreDisplayMode()
{
    ChangeDisplaySettingsA(nullptr, 0);  // back to the mode in the registry
}

void ShowCursor(bool show)
{
    ::ShowCursor(show ? TRUE : FALSE);
}

Window* CreateAppWindow(const char* title, unsigned width, unsigned height, bool fullscreen)
{
    // Windowed: a popup with a thin border and a system menu, no caption bar.
    const DWORD style = fullscreen ? WS_POPUP | WS_VISIBLE : WS_POPUPWINDOW | WS_VISIBLE;
    RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    AdjustWindowRect(&rect, style, FALSE);
    HWND hWnd = CreateWindowExA(0, ClassName, title, style, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                                nullptr, nullptr, programInstance, nullptr);
    if (!hWnd)
        return nullptr;
    appWindow = new Window{hWnd, GetDC(hWnd)};
    return appWindow;
}

void DestroyAppWindow(Window* window)
{
    if (!window)
        return;
    ReleaseDC(window->hWnd, window->hDC);
    DestroyWindow(window->hWnd);
    if (window == appWindow)
        appWindow = nullptr;
    delete window;
}

GLContext* CreateContext(Window* window, const PixelFormat& request, int* depthBits)
{
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(request.colorBits);
    pfd.cDepthBits = static_cast<BYTE>(request.depthBits);
    pfd.iLayerType = PFD_MAIN_PLANE;

    const int format = ::ChoosePixelFormat(window->hDC, &pfd);
    if (format == 0)
        return nullptr;
    PIXELFORMATDESCRIPTOR chosen;
    std::memset(&chosen, 0, sizeof chosen);
    DescribePixelFormat(window->hDC, format, sizeof chosen, &chosen);
    *depthBits = reportedDepthBitsOverride >= 0 ? reportedDepthBitsOverride : chosen.cDepthBits;
    if (*depthBits < request.depthBits)
        return nullptr;  // refused before the format is set
    if (!::SetPixelFormat(window->hDC, format, &chosen))
        return nullptr;
    HGLRC hRC = wglCreateContext(window->hDC);
    if (!hRC)
        return nullptr;
    return new GLContext{hRC};
}

bool MakeCurrent(Window* window, GLContext* context)
{
    return wglMakeCurrent(window->hDC, context->hRC) != FALSE;
}

void ReleaseCurrent()
{
    wglMakeCurrent(nullptr, nullptr);
}

void DeleteContext(GLContext* context)
{
    if (!context)
        return;
    wglDeleteContext(context->hRC);
    delete context;
}

void SwapBuffers(Window* window)
{
    ::SwapBuffers(window->hDC);
}

// Where the driver lists WGL_EXT_swap_control among the context's WGL extensions. Called with
// the window's context current, as wglGetProcAddress needs.
bool SyncSwapsToDisplay(Window* window)
{
    auto extensions = GetExtensionCall<ExtensionsCall>("wglGetExtensionsStringARB");
    if (!extensions || !ListsExtension(extensions(window->hDC), "WGL_EXT_swap_control"))
        return false;
    auto setSwapInterval = GetExtensionCall<SwapIntervalCall>("wglSwapIntervalEXT");
    return setSwapInterval && setSwapInterval(1);
}

void OverrideReportedDepthBits(int bits)
{
    reportedDepthBitsOverride = bits;
}

bool TakeMessage(Message& message)
{
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    message = Message{msg.message == WM_QUIT ? MessageType::Quit : MessageType::Other, 0, 0, {}};
    message.exitCode = msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
    std::memcpy(message.native, &msg, sizeof msg);
    return true;
}

void DispatchWindowMessage(const Message& message)
{
    MSG msg;
    std::memcpy(&msg, message.native, sizeof msg);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void PostQuitMessage(int exitCode)
{
    ::PostQuitMessage(exitCode);
}

}  // namespace platform
