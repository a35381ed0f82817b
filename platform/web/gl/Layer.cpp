// The layer's start and stop, its errors, and the states that WebGL keeps as OpenGL does
// (clearing, depth, blending, the viewport, pixel storage) or that need no work (hints,
// shading model, read buffer).
#include "platform/web/gl/GlLayer.h"
#include <emscripten.h>
#include <initializer_list>
#include "platform/web/gl/GlState.h"
#include "platform/web/gl/WebGl.h"

// Says on the console that a call was one this layer does not take.
EM_JS(void, PageGlError, (const char* call, unsigned error, unsigned value), {
    console.error('OpenGL layer: ' + UTF8ToString(call) + ': error 0x' + error.toString(16) + ' for 0x'
                  + value.toString(16));
});

namespace platform::webgl {

GlState glState;

namespace {

constexpr int MostReportedErrors = 32;  // then the page is told no more: a wrong call per frame would flood it
int reportedErrors = 0;

bool IsOneOf(GLenum value, std::initializer_list<GLenum> values)
{
    for (GLenum v : values)
        if (v == value)
            return true;
    return false;
}

}  // namespace

void RecordError(GLenum error, const char* call, unsigned value)
{
    if (glState.error == GL_NO_ERROR)
        glState.error = error;
    if (reportedErrors < MostReportedErrors) {
        ++reportedErrors;
        PageGlError(call, error, value);
    }
}

bool InsideBeginEnd(const char* call)
{
    if (!glState.inBegin)
        return false;
    RecordError(GL_INVALID_OPERATION, call, glState.primitive);
    return true;
}

bool StartGlLayer(int width, int height)
{
    glState = GlState{};
    reportedErrors = 0;
    for (Matrix* m : {&glState.modelview[0], &glState.projection[0]})
        *m = IdentityMatrix;
    glState.viewport[2] = glState.bufferSize[0] = width;
    glState.viewport[3] = glState.bufferSize[1] = height;
    if (!StartShaders())
        return false;
    glState.started = true;
    return true;
}

void StopGlLayer()
{
    if (!glState.started)
        return;
    StopShaders();
    glState.started = false;
}

}  // namespace platform::webgl

using namespace platform::webgl;

extern "C" {

GLenum glGetError()
{
    const GLenum error = glState.error;
    glState.error = GL_NO_ERROR;
    return error != GL_NO_ERROR ? error : emscripten_glGetError();
}

void glClear(GLbitfield mask)
{
    if (InsideBeginEnd("glClear"))
        return;
    if (mask & ~(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)) {
        RecordError(GL_INVALID_VALUE, "glClear", mask);
        return;
    }
    emscripten_glClear(mask);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    if (!InsideBeginEnd("glClearColor"))
        emscripten_glClearColor(red, green, blue, alpha);
}

void glClearDepth(GLclampd depth)
{
    if (!InsideBeginEnd("glClearDepth"))
        emscripten_glClearDepthf(static_cast<GLfloat>(depth));
}

void glDepthFunc(GLenum func)
{
    if (InsideBeginEnd("glDepthFunc"))
        return;
    if (!IsOneOf(func, {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS})) {
        RecordError(GL_INVALID_ENUM, "glDepthFunc", func);
        return;
    }
    emscripten_glDepthFunc(func);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (InsideBeginEnd("glBlendFunc"))
        return;
    const std::initializer_list<GLenum> factors
        = {GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    if (!IsOneOf(sfactor, factors) || !IsOneOf(dfactor, factors)) {
        RecordError(GL_INVALID_ENUM, "glBlendFunc", IsOneOf(sfactor, factors) ? dfactor : sfactor);
        return;
    }
    emscripten_glBlendFunc(sfactor, dfactor);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (InsideBeginEnd("glViewport"))
        return;
    if (width < 0 || height < 0) {
        RecordError(GL_INVALID_VALUE, "glViewport", 0);
        return;
    }
    glState.viewport[0] = x;
    glState.viewport[1] = y;
    glState.viewport[2] = width;
    glState.viewport[3] = height;
    emscripten_glViewport(x, y, width, height);
}

void glPixelStorei(GLenum pname, GLint param)
{
    if (InsideBeginEnd("glPixelStorei"))
        return;
    if (pname != GL_PACK_ALIGNMENT && pname != GL_UNPACK_ALIGNMENT) {
        RecordError(GL_INVALID_ENUM, "glPixelStorei", pname);
        return;
    }
    if (param != 1 && param != 2 && param != 4 && param != 8) {
        RecordError(GL_INVALID_VALUE, "glPixelStorei", static_cast<unsigned>(param));
        return;
    }
    (pname == GL_PACK_ALIGNMENT ? glState.packAlignment : glState.unpackAlignment) = param;
    emscripten_glPixelStorei(pname, param);
}

// WebGL interpolates in perspective whatever the hint says, as Mesa does.
void glHint(GLenum target, GLenum mode)
{
    if (InsideBeginEnd("glHint"))
        return;
    if (target != GL_PERSPECTIVE_CORRECTION_HINT)
        RecordError(GL_INVALID_ENUM, "glHint", target);
    else if (mode != GL_NICEST && mode != GL_FASTEST && mode != GL_DONT_CARE)
        RecordError(GL_INVALID_ENUM, "glHint", mode);
}

// The shaders interpolate colours across primitives: smooth shading is the only model.
void glShadeModel(GLenum mode)
{
    if (!InsideBeginEnd("glShadeModel") && mode != GL_SMOOTH)
        RecordError(GL_INVALID_ENUM, "glShadeModel", mode);
}

// WebGL reads the back buffer, the only one it has.
void glReadBuffer(GLenum mode)
{
    if (!InsideBeginEnd("glReadBuffer") && mode != GL_BACK)
        RecordError(GL_INVALID_ENUM, "glReadBuffer", mode);
}

// WebGL reads RGBA only: GL_RGB is read as that and the alpha dropped, the rows laid out as
// GL_PACK_ALIGNMENT says.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    if (InsideBeginEnd("glReadPixels"))
        return;
    if (type != GL_UNSIGNED_BYTE || (format != GL_RGB && format != GL_RGBA)) {
        RecordError(GL_INVALID_ENUM, "glReadPixels", type != GL_UNSIGNED_BYTE ? type : format);
        return;
    }
    if (width < 0 || height < 0) {
        RecordError(GL_INVALID_VALUE, "glReadPixels", 0);
        return;
    }
    if (format == GL_RGBA) {
        emscripten_glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
    emscripten_glReadPixels(x, y, width, height, GL_RGBA, type, rgba.data());
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, glState.packAlignment);
    const size_t alignment = static_cast<size_t>(glState.packAlignment);
    const size_t stride = (static_cast<size_t>(width) * 3 + alignment - 1) / alignment * alignment;
    auto* out = static_cast<unsigned char*>(pixels);
    for (GLsizei row = 0; row < height; ++row)
        for (GLsizei column = 0; column < width; ++column)
            for (int channel = 0; channel < 3; ++channel)
                out[row * stride + column * 3 + channel]
                    = rgba[(static_cast<size_t>(row) * width + column) * 4 + channel];
}

}  // extern "C"
