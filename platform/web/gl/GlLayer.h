// The page's OpenGL: the subset of OpenGL 1.1 and GLU that the intro and the shell call,
// drawn with WebGL 1. The window backend starts it once the canvas's context is current and
// stops it before the context goes.
#pragma once

namespace platform::webgl {

// Compiles the shaders, makes the vertex buffer and sets every state to OpenGL's initial
// value for a picture of width x height, which the drawing buffer has until ResizeGlLayer
// says otherwise. False when the shaders cannot be built.
bool StartGlLayer(int width, int height);
// The drawing buffer now has width x height pixels: the picture keeps its size and its
// coordinates, and is drawn at the buffer's.
void ResizeGlLayer(int width, int height);
// Frees what StartGlLayer made.
void StopGlLayer();

}  // namespace platform::webgl
