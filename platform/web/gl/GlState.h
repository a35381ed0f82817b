// The state this OpenGL layer keeps for WebGL: what OpenGL 1.1 holds and WebGL does not
// (matrix stacks, the enable bits of the fixed-function states, the current vertex, the
// light), and the vertices of the primitive under way.
#pragma once
#include <GL/gl.h>
#include <vector>

namespace platform::webgl {

// One vertex as the shaders read it.
struct Vertex {
    float position[3];
    float color[4];
    float normal[3];
    float texCoord[2];
};

// A 4 x 4 matrix, column by column as OpenGL stores it.
struct Matrix {
    float m[16];
};

constexpr Matrix IdentityMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The capabilities glEnable and glDisable know, as bits of GlState::enabled.
enum Capability : unsigned {
    CapDepthTest = 1u << 0,
    CapBlend = 1u << 1,
    CapTexture2D = 1u << 2,
    CapLighting = 1u << 3,
    CapLight1 = 1u << 4,
    CapColorMaterial = 1u << 5,
};

constexpr int ModelviewStackDepth = 32;  // as OpenGL 1.1 asks at least
constexpr int ProjectionStackDepth = 2;  // likewise
constexpr int AttribStackDepth = 16;     // likewise

struct GlState {
    bool started = false;
    GLenum error = GL_NO_ERROR;  // the first error since glGetError last read one

    // Matrices: the top of each stack is the current one.
    Matrix modelview[ModelviewStackDepth];
    Matrix projection[ProjectionStackDepth];
    int modelviewTop = 0;
    int projectionTop = 0;
    GLenum matrixMode = GL_MODELVIEW;

    unsigned enabled = 0;  // Capability bits
    unsigned attribStack[AttribStackDepth];
    int attribTop = 0;

    // The current vertex attributes, kept from vertex to vertex.
    float color[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float texCoord[2] = {0, 0};

    // The material's ambient and diffuse colours: OpenGL's defaults, then the current colour
    // while colour material is on (they keep the last one when it goes off).
    float materialAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    float materialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};

    // Light 1 (eye-space position) and the light model.
    float lightAmbient[4] = {0, 0, 0, 1};
    float lightDiffuse[4] = {0, 0, 0, 1};
    float lightPosition[4] = {0, 0, 1, 0};
    bool twoSided = false;

    // The intro's calls come in the picture's pixels (its window's size, the viewport OpenGL
    // starts with); the drawing buffer may have more, and what maps positions to it is scaled
    // by bufferSize / pictureSize.
    GLint viewport[4] = {0, 0, 0, 0};
    GLint pictureSize[2] = {1, 1};
    GLint bufferSize[2] = {1, 1};
    float largestPointSize = 1;  // the WebGL's
    GLint packAlignment = 4;
    GLint unpackAlignment = 4;

    GLuint boundTexture = 0;
    std::vector<unsigned char> textureHasImage;  // by texture name: its level 0 has been given

    // The primitive between glBegin and glEnd.
    bool inBegin = false;
    GLenum primitive = GL_POINTS;
    std::vector<Vertex> vertices;
};

extern GlState glState;

// Keeps the first error until glGetError reads it, and tells the page which call made it.
void RecordError(GLenum error, const char* call, unsigned value);
// True inside glBegin/glEnd, where only vertex attributes may be given (the call is then an
// error, as in OpenGL).
bool InsideBeginEnd(const char* call);
// With colour material on, the material takes the current colour.
void TrackColor();

// Gives WebGL the viewport in the drawing buffer's pixels.
void ApplyViewport();
// The drawing buffer's pixels to a picture pixel, across and up.
float ScaleX();
float ScaleY();

Matrix& CurrentMatrix();
// The matrix of normals: the inverse transpose of the modelview's upper-left 3 x 3, as the
// upper-left of a 4 x 4.
void NormalMatrix(const Matrix& modelview, float out[16]);
Matrix Multiply(const Matrix& a, const Matrix& b);

// Draws vertices of one primitive type with the current states; quads come as triangles.
void DrawVertices(GLenum mode, const Vertex* vertices, int count);
bool StartShaders();
void StopShaders();

}  // namespace platform::webgl
