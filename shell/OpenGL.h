// The window base class: a fixed-size window with a double-buffered OpenGL context and the
// message loop that renders a frame whenever no message is waiting.
#pragma once
#include "platform/Window.h"

class CTexture;

// Thrown when the window or the context cannot be made; carries a static text.
class EOpenGL {
public:
    explicit EOpenGL(const char* text) : message(text) { }
    const char* GetText() const { return message; }

private:
    const char* message;
};

extern const char* const WindowFailureText;   // "Cannot initialize Window!"
extern const char* const ContextFailureText;  // "Cannot initialize OpenGL!"

class COpenGL {
public:
    // Makes the window and the context or throws EOpenGL.
    COpenGL(const char* title, unsigned width, unsigned height, bool fullscreen, platform::InstanceHandle instance);
    // Not virtual: the owner destroys the object through its most derived type.
    ~COpenGL();

    COpenGL(const COpenGL&) = delete;
    COpenGL& operator=(const COpenGL&) = delete;

    // The message loop; returns the exit code carried by the quit message.
    int Run();
    // Draws one frame into the back buffer; Run swaps the buffers after it.
    virtual void Render() = 0;

    unsigned GetWidth() const { return width; }
    unsigned GetHeight() const { return height; }

    // View set-ups: each replaces the projection and model-view matrices outright and leaves
    // the model-view matrix selected. The caller sets the viewport.
    void SetPerspective(float aspect);
    void SetOrtho();
    void BindTexture(const CTexture& texture);

protected:
    bool SetupWindow(const char* title);
    bool SetupContext();
    void ReleaseContext();
    void ReleaseWindow();

    platform::Window* hWnd = nullptr;
    platform::Window* hDC = nullptr;  // the window's own drawing surface
    platform::GLContext* hRC = nullptr;
    platform::InstanceHandle hInstance;
    unsigned width;
    unsigned height;
    bool fullscreen;
    bool classRegistered = false;
};

// The window procedure: Escape and the close request post the quit message with code 0.
long WindowProc(platform::Window* window, const platform::Message& message);
