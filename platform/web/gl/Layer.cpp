// The layer's start and stop, its errors, and the states that WebGL keeps as OpenGL does
// (clearing, depth, blending, the viewport, pixel storage) or that need no work (hints,
// shading model, read buffer).
#include "platform/web/gl/GlLayer.h"
#include <emscripten.h>
#include <cmath>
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
    glState.viewport[2] = glState.pictureSize[0] = glState.bufferSize[0] = width;
    glState.viewport[3] = glState.pictureSize[1] = glState.bufferSize[1] = height;
    float pointSizes[2] = {1, 1};
    emscripten_glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    glState.largestPointSize = pointSizes[1] >= 1 ? pointSizes[1] : 1;
    if (!StartShaders())
        return false;
    glState.started = true;
    return true;
}

void ResizeGlLayer(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    glState.bufferSize[0] = width;
    glState.bufferSize[1] = height;
    ApplyViewport();
}

float ScaleX()
{
    return static_cast<float>(glState.bufferSize[0]) / static_cast<float>(glState.pictureSize[0]);
}

float ScaleY()
{
    return static_cast<float>(glState.bufferSize[1]) / static_cast<float>(glState.pictureSize[1]);
}

namespace {

// A picture coordinate on the buffer, where a picture pixel's edge falls: rounded to the
// nearest buffer pixel's edge, so that neighbouring viewports stay edge to edge.
GLint ToBuffer(GLint coordinate, float scale)
{
    return static_cast<GLint>(std::lround(static_cast<double>(coordinate) * scale));
}

}  // namespace

void ApplyViewport()
{
    const GLint* v = glState.viewport;
    const GLint left = ToBuffer(v[0], ScaleX());
    const GLint bottom = ToBuffer(v[1], ScaleY());
    emscripten_glViewport(left, bottom, ToBuffer(v[0] + v[2], ScaleX()) - left,
                          ToBuffer(v[1] + v[3], ScaleY()) - bottom);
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
    ApplyViewport();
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
// GL_PACK_ALIGNMENT says, by the layer (Emscripten sizes WebGL's read by the unpack alignment:
// read with a wider pack alignment, a rectangle came back empty). The rectangle is in the picture's pixels: on a finer
// drawing buffer, each picture pixel is read from the buffer pixel under its centre.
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
    if (width == 0 || height == 0)
        return;
    // The buffer pixel under each picture column's and row's centre.
    auto under = [](GLint picture, float scale) {
        return static_cast<GLint>(std::floor((static_cast<double>(picture) + 0.5) * scale));
    };
    std::vector<GLint> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
    for (GLsizei i = 0; i < width; ++i)
        columns[i] = under(x + i, ScaleX());
    for (GLsizei i = 0; i < height; ++i)
        rows[i] = under(y + i, ScaleY());
    const GLint readWidth = columns.back() - columns.front() + 1;
    const GLint readHeight = rows.back() - rows.front() + 1;
    std::vector<unsigned char> rgba(static_cast<size_t>(readWidth) * readHeight * 4);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
    emscripten_glReadPixels(columns.front(), rows.front(), readWidth, readHeight, GL_RGBA, type, rgba.data());
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, glState.packAlignment);
    const size_t channels = format == GL_RGBA ? 4 : 3;
    const size_t alignment = static_cast<size_t>(glState.packAlignment);
    const size_t stride = (static_cast<size_t>(width) * channels + alignment - 1) / alignment * alignment;
    auto* out = static_cast<unsigned char*>(pixels);
    for (GLsizei row = 0; row < height; ++row)
        for (GLsizei column = 0; column < width; ++column) {
            const size_t from = (static_cast<size_t>(rows[row] - rows.front()) * readWidth
                                 + static_cast<size_t>(columns[column] - columns.front()))
                                * 4;
            for (size_t channel = 0; channel < channels; ++channel)
                out[row * stride + column * channels + channel] = rgba[from + channel];
        }
}

}  // extern "C"
