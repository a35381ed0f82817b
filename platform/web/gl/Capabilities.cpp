// glEnable and glDisable of the states the layer knows, and the attribute stack of their
// enable bits. Depth test and blending are WebGL's own; the fixed-function states choose the
// shader and its inputs at the next draw.
#include <GL/gl.h>
#include "platform/web/gl/GlState.h"
#include "platform/web/gl/WebGl.h"

namespace platform::webgl {

namespace {

struct KnownCapability {
    GLenum name;
    unsigned bit;
    bool webgl;  // also a WebGL capability
};

constexpr KnownCapability Capabilities[] = {
    {GL_DEPTH_TEST, CapDepthTest, true}, {GL_BLEND, CapBlend, true},    {GL_TEXTURE_2D, CapTexture2D, false},
    {GL_LIGHTING, CapLighting, false},   {GL_LIGHT1, CapLight1, false}, {GL_COLOR_MATERIAL, CapColorMaterial, false},
};

// Sets the enable bits to these, telling WebGL of the changes in its own.
void SetEnabled(unsigned enabled)
{
    const unsigned changed = glState.enabled ^ enabled;
    glState.enabled = enabled;
    if (changed & enabled & CapColorMaterial)
        TrackColor();
    for (const KnownCapability& c : Capabilities)
        if (c.webgl && (changed & c.bit))
            (enabled & c.bit ? emscripten_glEnable : emscripten_glDisable)(c.name);
}

void Switch(GLenum cap, bool on, const char* call)
{
    if (InsideBeginEnd(call))
        return;
    for (const KnownCapability& c : Capabilities)
        if (c.name == cap) {
            SetEnabled(on ? glState.enabled | c.bit : glState.enabled & ~c.bit);
            return;
        }
    RecordError(GL_INVALID_ENUM, call, cap);
}

}  // namespace

// The material follows glColor for its ambient and diffuse colours (the default mode), kept as
// given: OpenGL clamps the lit colour, not these.
void TrackColor()
{
    for (int i = 0; i < 4; ++i)
        glState.materialAmbient[i] = glState.materialDiffuse[i] = glState.color[i];
}

}  // namespace platform::webgl

using namespace platform::webgl;

extern "C" {

void glEnable(GLenum cap)
{
    Switch(cap, true, "glEnable");
}

void glDisable(GLenum cap)
{
    Switch(cap, false, "glDisable");
}

// Only the enable bits are kept: the intro pushes nothing else.
void glPushAttrib(GLbitfield mask)
{
    if (InsideBeginEnd("glPushAttrib"))
        return;
    if (mask != GL_ENABLE_BIT) {
        RecordError(GL_INVALID_ENUM, "glPushAttrib", mask);
        return;
    }
    if (glState.attribTop == AttribStackDepth) {
        RecordError(GL_STACK_OVERFLOW, "glPushAttrib", mask);
        return;
    }
    glState.attribStack[glState.attribTop++] = glState.enabled;
}

void glPopAttrib()
{
    if (InsideBeginEnd("glPopAttrib"))
        return;
    if (glState.attribTop == 0) {
        RecordError(GL_STACK_UNDERFLOW, "glPopAttrib", 0);
        return;
    }
    SetEnabled(glState.attribStack[--glState.attribTop]);
}

}  // extern "C"
