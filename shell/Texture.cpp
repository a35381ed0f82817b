/*
 * Creates a linearly filtered OpenGL texture and deletes it only on an explicit Release.
 */
#include "shell/Texture.h"
#include <GL/gl.h>

CTexture::CTexture(const uint8_t* pixels, int edge)
{
    GLuint generated = 0;
    glGenTextures(1, &generated);
    name = generated;
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (pixels)
        glTexImage2D(GL_TEXTURE_2D, 0, 3, edge, edge, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

void CTexture::Release()
{
    GLuint released = name;
    glDeleteTextures(1, &released);
}
