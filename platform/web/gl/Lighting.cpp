// Light 1 and the two-sided light model. The light's position is kept in eye space, moved by
// the modelview matrix of the moment it is given, as OpenGL does.
#include <GL/gl.h>
#include "platform/web/gl/GlState.h"

using namespace platform::webgl;

extern "C" {

void glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    if (InsideBeginEnd("glLightfv"))
        return;
    if (light != GL_LIGHT1) {
        RecordError(GL_INVALID_ENUM, "glLightfv", light);
        return;
    }
    switch (pname) {
    case GL_AMBIENT:
        for (int i = 0; i < 4; ++i)
            glState.lightAmbient[i] = params[i];
        break;
    case GL_DIFFUSE:
        for (int i = 0; i < 4; ++i)
            glState.lightDiffuse[i] = params[i];
        break;
    case GL_POSITION: {
        const float* m = glState.modelview[glState.modelviewTop].m;
        for (int row = 0; row < 4; ++row)
            glState.lightPosition[row]
                = m[row] * params[0] + m[4 + row] * params[1] + m[8 + row] * params[2] + m[12 + row] * params[3];
        break;
    }
    default: RecordError(GL_INVALID_ENUM, "glLightfv", pname);
    }
}

void glLightModeli(GLenum pname, GLint param)
{
    if (InsideBeginEnd("glLightModeli"))
        return;
    if (pname != GL_LIGHT_MODEL_TWO_SIDE) {
        RecordError(GL_INVALID_ENUM, "glLightModeli", pname);
        return;
    }
    glState.twoSided = param != 0;
}

}  // extern "C"
