// Texture objects: names, binding, filters and level-0 images with OpenGL 1.1's internal
// formats (component counts 1 to 4 and their named bases). WebGL 1 takes an image only in its
// own format, so pixels given in another are converted first, as OpenGL converts them.
#include <GL/gl.h>
#include <vector>
#include "platform/web/gl/GlState.h"
#include "platform/web/gl/WebGl.h"

namespace platform::webgl {

namespace {

// The components of a base format; 0 for one the layer does not take.
int Components(GLenum format)
{
    switch (format) {
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
    }
}

// The base format of an internal format: a component count 1 to 4, or a base format itself.
GLenum BaseFormat(GLint internalFormat)
{
    switch (internalFormat) {
    case 1:
    case GL_LUMINANCE: return GL_LUMINANCE;
    case 2:
    case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case 3:
    case GL_RGB: return GL_RGB;
    case 4:
    case GL_RGBA: return GL_RGBA;
    default: return 0;
    }
}

bool IsPowerOfTwo(GLsizei n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Rows of pixels in one format (rows aligned as the unpack alignment says) as tightly packed
// rows of another: each pixel taken to RGBA (luminance to all three colours, alpha 1 where
// missing), then to the target's components (luminance is red).
std::vector<unsigned char> Convert(const unsigned char* in, GLsizei width, GLsizei height, int fromComponents,
                                   int toComponents)
{
    const size_t alignment = static_cast<size_t>(glState.unpackAlignment);
    const size_t stride = (static_cast<size_t>(width) * fromComponents + alignment - 1) / alignment * alignment;
    std::vector<unsigned char> out(static_cast<size_t>(width) * height * toComponents);
    unsigned char* at = out.data();
    for (GLsizei row = 0; row < height; ++row)
        for (GLsizei column = 0; column < width; ++column) {
            const unsigned char* p = in + row * stride + column * fromComponents;
            const unsigned char luminance = p[0];
            const bool colour = fromComponents >= 3;
            const unsigned char rgba[4] = {luminance, colour ? p[1] : luminance, colour ? p[2] : luminance,
                                           fromComponents == 2   ? p[1]
                                           : fromComponents == 4 ? p[3]
                                                                 : static_cast<unsigned char>(255)};
            switch (toComponents) {
            case 1: *at++ = rgba[0]; break;
            case 2: *at++ = rgba[0], *at++ = rgba[3]; break;
            default:
                for (int i = 0; i < toComponents; ++i)
                    *at++ = rgba[i];
            }
        }
    return out;
}

void SetHasImage(GLuint name, bool has)
{
    if (name >= glState.textureHasImage.size())
        glState.textureHasImage.resize(name + 1, 0);
    glState.textureHasImage[name] = has ? 1 : 0;
}

}  // namespace

}  // namespace platform::webgl

using namespace platform::webgl;

extern "C" {

void glGenTextures(GLsizei n, GLuint* textures)
{
    if (InsideBeginEnd("glGenTextures"))
        return;
    if (n < 0) {
        RecordError(GL_INVALID_VALUE, "glGenTextures", 0);
        return;
    }
    emscripten_glGenTextures(n, textures);
}

void glDeleteTextures(GLsizei n, const GLuint* textures)
{
    if (InsideBeginEnd("glDeleteTextures"))
        return;
    if (n < 0) {
        RecordError(GL_INVALID_VALUE, "glDeleteTextures", 0);
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        if (textures[i] == glState.boundTexture)
            glState.boundTexture = 0;  // deleting the bound texture binds the default one
        if (textures[i] != 0)
            SetHasImage(textures[i], false);
    }
    emscripten_glDeleteTextures(n, textures);
}

void glBindTexture(GLenum target, GLuint texture)
{
    if (InsideBeginEnd("glBindTexture"))
        return;
    if (target != GL_TEXTURE_2D) {
        RecordError(GL_INVALID_ENUM, "glBindTexture", target);
        return;
    }
    glState.boundTexture = texture;
    emscripten_glBindTexture(target, texture);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    if (InsideBeginEnd("glTexParameteri"))
        return;
    if (target != GL_TEXTURE_2D || (pname != GL_TEXTURE_MIN_FILTER && pname != GL_TEXTURE_MAG_FILTER)) {
        RecordError(GL_INVALID_ENUM, "glTexParameteri", target != GL_TEXTURE_2D ? target : pname);
        return;
    }
    // Mipmapped filters would need levels this layer does not make.
    if (param != GL_NEAREST && param != GL_LINEAR) {
        RecordError(GL_INVALID_ENUM, "glTexParameteri", static_cast<unsigned>(param));
        return;
    }
    emscripten_glTexParameteri(target, pname, param);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels)
{
    if (InsideBeginEnd("glTexImage2D"))
        return;
    const GLenum base = BaseFormat(internalFormat);
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || Components(format) == 0 || base == 0) {
        RecordError(GL_INVALID_ENUM, "glTexImage2D",
                    target != GL_TEXTURE_2D    ? target
                    : type != GL_UNSIGNED_BYTE ? type
                    : Components(format) == 0  ? format
                                               : static_cast<unsigned>(internalFormat));
        return;
    }
    // WebGL 1 samples other sizes only without repeat, which OpenGL's default wrap is.
    if (level != 0 || border != 0 || !IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        RecordError(GL_INVALID_VALUE, "glTexImage2D", level != 0 ? level : border != 0 ? border : width);
        return;
    }
    if (glState.boundTexture == 0) {
        RecordError(GL_INVALID_OPERATION, "glTexImage2D", 0);  // WebGL has no default texture object
        return;
    }
    if (format == base || !pixels) {
        emscripten_glTexImage2D(target, 0, static_cast<GLint>(base), width, height, 0, base, type, pixels);
    } else {
        const std::vector<unsigned char> converted
            = Convert(static_cast<const unsigned char*>(pixels), width, height, Components(format), Components(base));
        emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        emscripten_glTexImage2D(target, 0, static_cast<GLint>(base), width, height, 0, base, type, converted.data());
        emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, glState.unpackAlignment);
    }
    SetHasImage(glState.boundTexture, true);
}

}  // extern "C"
