// The page's OpenGL: the subset of OpenGL 1.1 and GLU that the intro and the shell call,
// drawn with WebGL 1. The window backend starts it once the canvas's context is current and
// stops it before the context goes.
#pragma once

namespace platform::webgl {

// Compiles the shaders, makes the vertex buffer and sets every state to OpenGL's initial
// value for a drawing buffer of width x height. False when the shaders cannot be built.
bool StartGlLayer(int width, int height);
// Frees what StartGlLayer made.
void StopGlLayer();

}  // namespace platform::webgl
