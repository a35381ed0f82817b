// Drawing one layer of the intro on its own, and catching the geometry a layer sends to OpenGL.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "tests/support/TestIntro.h"

// A black frame under the layers' 2D view: whole client, one unit per pixel, origin top-left.
inline void Begin2D(CIntro& intro, bool blend)
{
    glViewport(0, 0, ClientWidth, ClientHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    intro.SetOrtho();
    if (blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

// Renders the whole frame at elapsedMs, then runs action once more from the layer state the
// frame started with: the layer sees the same elapsed and state and does again what it did in
// the frame, now without the other layers. Afterwards the state is as the whole frame left
// it, so the next frame continues the run.
template <class State, class Action> auto Redraw(TestIntro& t, State& state, uint32_t elapsedMs, Action action)
{
    const State before = state;
    t.RenderAt(elapsedMs);
    const State after = state;
    state = before;
    auto result = action();
    state = after;
    return result;
}

// The pixels one layer drew in the frame at elapsedMs, on a black frame of their own.
template <class State, class Draw>
RgbImage LayerAlone(TestIntro& t, State& state, uint32_t elapsedMs, bool blend, Draw draw)
{
    return Redraw(t, state, elapsedMs, [&] {
        Begin2D(*t.intro, blend);
        draw();
        glDisable(GL_BLEND);
        return ReadBackBuffer(ClientWidth, ClientHeight);
    });
}

// One vertex as OpenGL received it, in the layers' pixel units (y down).
struct CapturedVertex {
    float x, y;
    float r, g, b, a;
    float s, t;
};

// A point or a polygon (OpenGL may split a quad into two triangles).
struct CapturedPrimitive {
    bool point = false;
    std::vector<CapturedVertex> vertices;

    float MinX() const { return Extreme(&CapturedVertex::x, false); }
    float MaxX() const { return Extreme(&CapturedVertex::x, true); }
    float MinY() const { return Extreme(&CapturedVertex::y, false); }
    float MaxY() const { return Extreme(&CapturedVertex::y, true); }

private:
    float Extreme(float CapturedVertex::*axis, bool largest) const
    {
        float v = vertices.at(0).*axis;
        for (const CapturedVertex& p : vertices)
            v = largest ? std::max(v, p.*axis) : std::min(v, p.*axis);
        return v;
    }
};

// Runs draw in feedback mode under a view that matches the layers' one on x and y but reaches
// far past the client on the left and right, so that nothing drawn off screen is clipped away.
template <class Draw> std::vector<CapturedPrimitive> CaptureGeometry(Draw draw)
{
    constexpr int Margin = 6000;
    constexpr int VertexFloats = 11;  // x y z, r g b a, s t r q
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glViewport(0, 0, ClientWidth + 2 * Margin, ClientHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-Margin, ClientWidth + Margin, ClientHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw();
    const GLint used = glRenderMode(GL_RENDER);

    std::vector<CapturedPrimitive> primitives;
    auto vertexAt = [&](GLint at) {
        const GLfloat* f = &buffer[at];
        return CapturedVertex{f[0] - Margin, ClientHeight - f[1], f[3], f[4], f[5], f[6], f[7], f[8]};
    };
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        CapturedPrimitive primitive;
        if (token == GL_POINT_TOKEN) {
            primitive.point = true;
            primitive.vertices.push_back(vertexAt(i));
            i += VertexFloats;
        } else if (token == GL_POLYGON_TOKEN) {
            const GLint count = static_cast<GLint>(buffer[i++]);
            for (GLint k = 0; k < count; ++k, i += VertexFloats)
                primitive.vertices.push_back(vertexAt(i));
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        primitives.push_back(primitive);
    }
    if (used < 0)
        ADD_FAILURE() << "feedback buffer overflow";
    return primitives;
}

// The geometry one layer sent in the frame at elapsedMs.
template <class State, class Draw>
std::vector<CapturedPrimitive> LayerGeometry(TestIntro& t, State& state, uint32_t elapsedMs, Draw draw)
{
    return Redraw(t, state, elapsedMs, [&] { return CaptureGeometry(draw); });
}

// The number of lit (non-black) pixels in the rows first..last, inclusive.
inline int LitPixels(const RgbImage& image, int first, int last)
{
    int lit = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width; ++x)
            lit += image.IsBlack(x, y) ? 0 : 1;
    return lit;
}
