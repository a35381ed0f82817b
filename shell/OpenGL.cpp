#include "shell/OpenGL.h"
#include "shell/Texture.h"
#include <GL/gl.h>
#include <GL/glu.h>

const char* const WindowFailureText = "Cannot initialize Window!";
const char* const ContextFailureText = "Cannot initialize OpenGL!";

namespace {

constexpr int RequestedColorBits = 32;
constexpr int RequestedDepthBits = 16;
constexpr int FullscreenBitsPerPixel = 32;

}  // namespace

COpenGL::COpenGL(const char* title, unsigned width, unsigned height, bool fullscreen, platform::InstanceHandle instance)
    : hInstance(instance), width(width), height(height), fullscreen(fullscreen)
{
    if (!SetupWindow(title)) {
        ReleaseWindow();
        throw EOpenGL(WindowFailureText);
    }
    if (!SetupContext()) {
        // The display mode and the cursor are given back before the message box, so the user
        // reads it on the desktop they had.
        ReleaseContext();
        ReleaseWindow();
        throw EOpenGL(ContextFailureText);
    }
}

COpenGL::~COpenGL()
{
    ReleaseContext();
    ReleaseWindow();
}

bool COpenGL::SetupWindow(const char* title)
{
    // fullscreen holds the request until the display has been switched, and from then on
    // whether it was: the tear-down restores only what was changed.
    const bool fullscreenRequested = fullscreen;
    fullscreen = false;
    if (!platform::RegisterWindowClass(hInstance, WindowProc))
        return false;
    classRegistered = true;
    if (fullscreenRequested && platform::ChangeDisplayMode(width, height, FullscreenBitsPerPixel))
        fullscreen = true;  // when refused, run windowed; no message
    if (fullscreen)
        platform::ShowCursor(false);
    hWnd = platform::CreateAppWindow(title, width, height, fullscreen);
    if (!hWnd)
        return false;
    hDC = hWnd;
    return true;
}

bool COpenGL::SetupContext()
{
    int depthBits = 0;
    hRC = platform::CreateContext(hDC, {RequestedColorBits, RequestedDepthBits}, &depthBits);
    if (!hRC || depthBits < RequestedDepthBits)
        return false;
    if (!platform::MakeCurrent(hDC, hRC))
        return false;

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    return true;
}

void COpenGL::ReleaseContext()
{
    if (!hRC)
        return;
    platform::ReleaseCurrent();
    platform::DeleteContext(hRC);
    hRC = nullptr;
}

void COpenGL::ReleaseWindow()
{
    platform::DestroyAppWindow(hWnd);
    hWnd = hDC = nullptr;
    if (fullscreen) {
        platform::RestoreDisplayMode();
        platform::ShowCursor(true);
        fullscreen = false;
    }
    if (classRegistered) {
        platform::UnregisterWindowClass();
        classRegistered = false;
    }
}

int COpenGL::Run()
{
    // The live loop draws one frame per refresh where the driver lets it (the scroller's wave
    // moves a step per frame); the capture tool renders without Run and is never paced.
    platform::SyncSwapsToDisplay(hWnd);
    for (;;) {
        platform::Message message;
        if (platform::TakeMessage(message)) {
            if (message.type == platform::MessageType::Quit)
                return message.exitCode;
            platform::DispatchWindowMessage(message);
        } else {
            Render();
            platform::SwapBuffers(hDC);
        }
    }
}

long WindowProc(platform::Window*, const platform::Message& message)
{
    switch (message.type) {
    case platform::MessageType::Close: platform::PostQuitMessage(0); return 0;
    case platform::MessageType::KeyDown:
        if (message.key == platform::KeyEscape)
            platform::PostQuitMessage(0);
        return 0;
    default: return 0;
    }
}

void COpenGL::SetPerspective(float aspect)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, aspect, static_cast<double>(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void COpenGL::SetOrtho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void COpenGL::BindTexture(const CTexture& texture)
{
    glBindTexture(GL_TEXTURE_2D, texture.GetName());
}
