// The shaders that stand in for OpenGL 1.1's fixed function, and the draw that feeds them. One
// source is compiled into eight programs, one for each mix of lighting, texturing and points;
// all are built when the layer starts, so no shader is made while the intro runs.
#include <cstddef>
#include <cstring>
#include "platform/web/gl/GlState.h"
#include "platform/web/gl/WebGl.h"

namespace platform::webgl {

namespace {

// Per vertex, as OpenGL 1.1 works it out: the position through both matrices, the colour
// clamped, or lit by light 1 with the colour as the material's ambient and diffuse colour
// (colour material) or the material as it was left, and for back faces with the normal
// reversed (two-sided lighting). The light's and the material's specular colours are OpenGL's
// default black, so there is no specular term. u_switches holds 1 for light 1 on, colour
// material and two-sided lighting; u_normalMatrix is the normals' 3 x 3 in a 4 x 4.
// Points: OpenGL lights the pixel a point's centre falls in (rounding down on an edge, after
// the rasteriser's 1/256 pixel), and draws it outside the viewport too, unless the centre is
// outside the clip volume. WebGL lights the pixels whose centres a point covers, which leaves
// the choice on an edge open, and may cut points at the viewport. So the point is put on the
// centre of OpenGL's pixel of the picture, with the whole drawing buffer as the viewport
// (u_buffer is 2 over the picture's width and height), and covers that picture pixel on a finer
// buffer (u_buffer.z is its size in buffer pixels).
const char* const VertexSource = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying vec4 v_color;
varying vec4 v_backColor;
#ifdef TEXTURE
varying vec2 v_texCoord;
#endif
#ifdef POINTS
uniform vec4 u_viewport;
uniform vec4 u_buffer;
#endif
#ifdef LIGHTING
uniform mat4 u_modelview;
uniform mat4 u_projection;
uniform mat4 u_normalMatrix;
uniform vec4 u_lightPosition;
uniform vec4 u_lightAmbient;
uniform vec4 u_lightDiffuse;
uniform vec4 u_materialAmbient;
uniform vec4 u_materialDiffuse;
uniform vec4 u_switches;
const vec4 SceneAmbient = vec4(0.2, 0.2, 0.2, 1.0);

vec4 Lit(vec3 normal, vec3 toLight, vec4 ambient, vec4 diffuse)
{
    vec3 c = SceneAmbient.rgb * ambient.rgb;
    float d = max(dot(normal, toLight), 0.0);
    c += u_switches.x * (u_lightAmbient.rgb * ambient.rgb + d * u_lightDiffuse.rgb * diffuse.rgb);
    return clamp(vec4(c, diffuse.a), 0.0, 1.0);
}
#endif

void main()
{
#ifdef LIGHTING
    vec4 eye = u_modelview * a_position;
    gl_Position = u_projection * eye;
#else
    gl_Position = u_mvp * a_position;
#endif
#ifdef POINTS
    gl_PointSize = u_buffer.z;
    vec2 window = (gl_Position.xy / gl_Position.w * 0.5 + 0.5) * u_viewport.zw + u_viewport.xy;
    vec2 pixel = floor(floor(window * 256.0 + 0.5) / 256.0) + 0.5;
    bool outside = any(greaterThan(abs(gl_Position.xyz), vec3(gl_Position.w)));
    gl_Position = outside ? vec4(2.0, 2.0, 2.0, 1.0) : vec4(pixel * u_buffer.xy - 1.0, gl_Position.z / gl_Position.w, 1.0);
#endif
#ifdef TEXTURE
    v_texCoord = a_texCoord;
#endif
#ifdef LIGHTING
    vec3 normal = (u_normalMatrix * vec4(a_normal, 0.0)).xyz;
    vec3 toLight = u_lightPosition.w == 0.0 ? normalize(u_lightPosition.xyz)
                                            : normalize(u_lightPosition.xyz / u_lightPosition.w - eye.xyz / eye.w);
    vec4 ambient = u_switches.y > 0.5 ? a_color : u_materialAmbient;
    vec4 diffuse = u_switches.y > 0.5 ? a_color : u_materialDiffuse;
    v_color = Lit(normal, toLight, ambient, diffuse);
    v_backColor = u_switches.z > 0.5 ? Lit(-normal, toLight, ambient, diffuse) : v_color;
#else
    v_color = clamp(a_color, 0.0, 1.0);
    v_backColor = v_color;
#endif
}
)";

// Per fragment: the colour of the face shown, times the texture's (OpenGL's default
// GL_MODULATE; a texture without alpha gives 1).
const char* const FragmentSource = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_color;
varying vec4 v_backColor;
#ifdef TEXTURE
uniform sampler2D u_texture;
varying vec2 v_texCoord;
#endif

void main()
{
    vec4 c = gl_FrontFacing ? v_color : v_backColor;
#ifdef TEXTURE
    c *= texture2D(u_texture, v_texCoord);
#endif
    gl_FragColor = c;
}
)";

enum Variant : unsigned { WithLighting = 1, WithTexture = 2, WithPoints = 4, VariantCount = 8 };

// The uniforms a program may have, each with the values it was last given.
enum Slot {
    Mvp,
    Projection,
    Modelview,
    NormalMatrix4,
    LightPosition,
    LightAmbient,
    LightDiffuse,
    MaterialAmbient,
    MaterialDiffuse,
    Switches,
    Viewport,
    Buffer,
    SlotCount
};
const char* const SlotNames[SlotCount] = {
    "u_mvp",          "u_projection",      "u_modelview",       "u_normalMatrix", "u_lightPosition", "u_lightAmbient",
    "u_lightDiffuse", "u_materialAmbient", "u_materialDiffuse", "u_switches",     "u_viewport",      "u_buffer"};

struct Program {
    GLuint id = 0;
    GLint location[SlotCount];
    float given[SlotCount][16];
    bool valid[SlotCount];
};

Program programs[VariantCount];
Program* inUse = nullptr;
GLuint vertexBuffer = 0;

// Compiles the source after the variant's defines. A failure shows when the program is linked.
GLuint Compile(GLenum type, const char* defines, const char* source)
{
    const GLuint shader = emscripten_glCreateShader(type);
    const char* const parts[] = {defines, source};
    emscripten_glShaderSource(shader, 2, parts, nullptr);
    emscripten_glCompileShader(shader);
    return shader;
}

bool Build(Program& program, unsigned variant)
{
    char defines[64] = "";
    if (variant & WithLighting)
        std::strcat(defines, "#define LIGHTING\n");
    if (variant & WithTexture)
        std::strcat(defines, "#define TEXTURE\n");
    if (variant & WithPoints)
        std::strcat(defines, "#define POINTS\n");
    const GLuint vertex = Compile(GL_VERTEX_SHADER, defines, VertexSource);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, defines, FragmentSource);
    program.id = emscripten_glCreateProgram();
    emscripten_glAttachShader(program.id, vertex);
    emscripten_glAttachShader(program.id, fragment);
    const char* const attributes[] = {"a_position", "a_color", "a_normal", "a_texCoord"};
    for (GLuint i = 0; i < 4; ++i)
        emscripten_glBindAttribLocation(program.id, i, attributes[i]);
    emscripten_glLinkProgram(program.id);
    emscripten_glDeleteShader(vertex);
    emscripten_glDeleteShader(fragment);
    for (int slot = 0; slot < SlotCount; ++slot) {
        program.location[slot] = emscripten_glGetUniformLocation(program.id, SlotNames[slot]);
        program.valid[slot] = false;
    }
    // Every variant has the matrix: without it, the shaders did not compile or link.
    if (program.location[Mvp] < 0 && program.location[Projection] < 0) {
        RecordError(GL_INVALID_OPERATION, "the layer's shaders", variant);
        return false;
    }
    emscripten_glUseProgram(program.id);
    emscripten_glUniform1i(emscripten_glGetUniformLocation(program.id, "u_texture"), 0);
    return true;
}

// Gives a uniform its values unless it has them already.
void SetUniform(Program& program, Slot slot, const float* values, int count)
{
    if (program.location[slot] < 0)
        return;
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    if (program.valid[slot] && std::memcmp(program.given[slot], values, bytes) == 0)
        return;
    std::memcpy(program.given[slot], values, bytes);
    program.valid[slot] = true;
    const GLint location = program.location[slot];
    switch (count) {
    case 16: emscripten_glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
    default: emscripten_glUniform4fv(location, 1, values);
    }
}

}  // namespace

bool StartShaders()
{
    for (unsigned variant = 0; variant < VariantCount; ++variant)
        if (!Build(programs[variant], variant))
            return false;
    inUse = nullptr;
    emscripten_glGenBuffers(1, &vertexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const struct {
        GLint size;
        size_t offset;
    } attributes[] = {{3, offsetof(Vertex, position)},
                      {4, offsetof(Vertex, color)},
                      {3, offsetof(Vertex, normal)},
                      {2, offsetof(Vertex, texCoord)}};
    for (GLuint i = 0; i < 4; ++i) {
        emscripten_glEnableVertexAttribArray(i);
        emscripten_glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                         reinterpret_cast<const void*>(attributes[i].offset));
    }
    emscripten_glActiveTexture(GL_TEXTURE0);
    return true;
}

void StopShaders()
{
    for (Program& program : programs)
        if (program.id) {
            emscripten_glDeleteProgram(program.id);
            program.id = 0;
        }
    if (vertexBuffer)
        emscripten_glDeleteBuffers(1, &vertexBuffer);
    vertexBuffer = 0;
    inUse = nullptr;
}

void DrawVertices(GLenum mode, const Vertex* vertices, int count)
{
    if (count == 0 || !glState.started)
        return;
    const unsigned enabled = glState.enabled;
    const GLuint texture = glState.boundTexture;
    // OpenGL draws without the texture when the bound one has no image yet.
    const bool textured = (enabled & CapTexture2D) && texture != 0 && texture < glState.textureHasImage.size()
                          && glState.textureHasImage[texture];
    const unsigned variant = ((enabled & CapLighting) ? WithLighting : 0) | (textured ? WithTexture : 0)
                             | (mode == GL_POINTS ? WithPoints : 0);
    Program& program = programs[variant];
    if (inUse != &program) {
        emscripten_glUseProgram(program.id);
        inUse = &program;
    }
    const Matrix& modelview = glState.modelview[glState.modelviewTop];
    const Matrix& projection = glState.projection[glState.projectionTop];
    if (variant & WithLighting) {
        SetUniform(program, Projection, projection.m, 16);
    } else {
        const Matrix mvp = Multiply(projection, modelview);
        SetUniform(program, Mvp, mvp.m, 16);
    }
    if (variant & WithLighting) {
        float normalMatrix[16];
        NormalMatrix(modelview, normalMatrix);
        const float switches[4] = {(enabled & CapLight1) ? 1.0f : 0.0f, (enabled & CapColorMaterial) ? 1.0f : 0.0f,
                                   glState.twoSided ? 1.0f : 0.0f, 0};
        SetUniform(program, Modelview, modelview.m, 16);
        SetUniform(program, NormalMatrix4, normalMatrix, 16);
        SetUniform(program, LightPosition, glState.lightPosition, 4);
        SetUniform(program, LightAmbient, glState.lightAmbient, 4);
        SetUniform(program, LightDiffuse, glState.lightDiffuse, 4);
        SetUniform(program, MaterialAmbient, glState.materialAmbient, 4);
        SetUniform(program, MaterialDiffuse, glState.materialDiffuse, 4);
        SetUniform(program, Switches, switches, 4);
    }
    if (variant & WithPoints) {
        const float viewport[4] = {static_cast<float>(glState.viewport[0]), static_cast<float>(glState.viewport[1]),
                                   static_cast<float>(glState.viewport[2]), static_cast<float>(glState.viewport[3])};
        const float scale = ScaleX() > ScaleY() ? ScaleX() : ScaleY();
        const float buffer[4]
            = {2.0f / static_cast<float>(glState.pictureSize[0]), 2.0f / static_cast<float>(glState.pictureSize[1]),
               scale < glState.largestPointSize ? scale : glState.largestPointSize, 0};
        SetUniform(program, Viewport, viewport, 4);
        SetUniform(program, Buffer, buffer, 4);
        emscripten_glViewport(0, 0, glState.bufferSize[0], glState.bufferSize[1]);
    }
    emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices, GL_STREAM_DRAW);
    emscripten_glDrawArrays(mode, 0, count);
    if (variant & WithPoints)
        ApplyViewport();
}

}  // namespace platform::webgl
