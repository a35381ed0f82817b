// glBegin and glEnd with the vertex calls between them. Each vertex takes the current colour,
// normal and texture coordinate, which stay from vertex to vertex and from primitive to
// primitive; glEnd draws what was gathered in one go.
#include <GL/gl.h>
#include "platform/web/gl/GlState.h"

namespace platform::webgl {

namespace {

void AddVertex(float x, float y, float z)
{
    if (!glState.inBegin)
        return;  // OpenGL leaves a vertex outside glBegin/glEnd undefined; drawn nowhere here
    Vertex v;
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    for (int i = 0; i < 4; ++i)
        v.color[i] = glState.color[i];
    for (int i = 0; i < 3; ++i)
        v.normal[i] = glState.normal[i];
    v.texCoord[0] = glState.texCoord[0], v.texCoord[1] = glState.texCoord[1];
    glState.vertices.push_back(v);
}

std::vector<Vertex> quadTriangles;  // kept from draw to draw, so that quads allocate nothing

// Quads as pairs of triangles, each split along the diagonal from its first to its third
// vertex, where the desktop's rasteriser splits them (it shows in how colours run across).
const std::vector<Vertex>& QuadsToTriangles(const std::vector<Vertex>& vertices)
{
    quadTriangles.clear();
    for (size_t q = 0; q + 4 <= vertices.size(); q += 4)
        for (int corner : {0, 1, 2, 0, 2, 3})
            quadTriangles.push_back(vertices[q + corner]);
    return quadTriangles;
}

}  // namespace

}  // namespace platform::webgl

using namespace platform::webgl;

extern "C" {

void glBegin(GLenum mode)
{
    if (InsideBeginEnd("glBegin"))
        return;
    if (mode != GL_POINTS && mode != GL_TRIANGLES && mode != GL_QUADS) {
        RecordError(GL_INVALID_ENUM, "glBegin", mode);
        return;
    }
    glState.inBegin = true;
    glState.primitive = mode;
    glState.vertices.clear();
}

void glEnd()
{
    if (!glState.inBegin) {
        RecordError(GL_INVALID_OPERATION, "glEnd", 0);
        return;
    }
    glState.inBegin = false;
    const std::vector<Vertex>& gathered = glState.vertices;
    if (glState.primitive == GL_QUADS) {
        const std::vector<Vertex>& triangles = QuadsToTriangles(gathered);
        DrawVertices(GL_TRIANGLES, triangles.data(), static_cast<int>(triangles.size()));
    } else {
        // An unfinished triangle is not drawn.
        const size_t count = glState.primitive == GL_TRIANGLES ? gathered.size() / 3 * 3 : gathered.size();
        DrawVertices(glState.primitive, gathered.data(), static_cast<int>(count));
    }
}

void glVertex2i(GLint x, GLint y)
{
    AddVertex(static_cast<float>(x), static_cast<float>(y), 0);
}

void glVertex2f(GLfloat x, GLfloat y)
{
    AddVertex(x, y, 0);
}

void glVertex3fv(const GLfloat* v)
{
    AddVertex(v[0], v[1], v[2]);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    glState.color[0] = red, glState.color[1] = green, glState.color[2] = blue, glState.color[3] = alpha;
    if (glState.enabled & CapColorMaterial)
        TrackColor();
}

void glNormal3fv(const GLfloat* v)
{
    glState.normal[0] = v[0], glState.normal[1] = v[1], glState.normal[2] = v[2];
}

void glTexCoord2f(GLfloat s, GLfloat t)
{
    glState.texCoord[0] = s, glState.texCoord[1] = t;
}

void glTexCoord2i(GLint s, GLint t)
{
    glState.texCoord[0] = static_cast<float>(s), glState.texCoord[1] = static_cast<float>(t);
}

}  // extern "C"
