// Each OpenGL call and state the intro draws with, drawn once in a small case, and read back
// as the capture tool reads frames. Built natively, it draws with the system's OpenGL (Mesa)
// and writes OUT/NAME.ppm for each case; built for the page, it draws with our layer over
// WebGL and hands each case's pixels to the page. gl_layer_test.py compares the two.
// Usage (native): gl_cases OUT_FOLDER
#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "platform/Window.h"
#include "shell/FrameReadback.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

// An odd width, so that rows of RGB pixels read with GL_PACK_ALIGNMENT 1 are not padded.
constexpr int Width = 90;
constexpr int Height = 66;

// --- the cases' shared steps ---

void Ortho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, Width, Height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Perspective()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(Width) / Height, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Quad(int x0, int y0, int x1, int y1)
{
    glBegin(GL_QUADS);
    glTexCoord2i(0, 1);
    glVertex2i(x0, y0);
    glTexCoord2i(0, 0);
    glVertex2i(x0, y1);
    glTexCoord2i(1, 0);
    glVertex2i(x1, y1);
    glTexCoord2i(1, 1);
    glVertex2i(x1, y0);
    glEnd();
}

// A texture of 4 x 4 RGB texels in four colours and a gradient, as the intro's are made.
GLuint MakeTexture(GLint internalFormat, GLint minFilter, GLint magFilter)
{
    unsigned char texels[4 * 4 * 3];
    for (int i = 0; i < 16; ++i) {
        texels[i * 3] = static_cast<unsigned char>(i * 16);
        texels[i * 3 + 1] = static_cast<unsigned char>(i % 2 ? 255 : 40);
        texels[i * 3 + 2] = static_cast<unsigned char>(i / 4 * 80);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    return name;
}

// A ring of triangles round the centre, half of them turned away from the eye, with normals
// leaning out and colours beyond 1 as the metaball's reach.
void LitRing()
{
    glBegin(GL_TRIANGLES);
    constexpr int Sectors = 12;
    for (int i = 0; i < Sectors; ++i) {
        const float a0 = 6.2831853f * i / Sectors, a1 = 6.2831853f * (i + 1) / Sectors;
        const float x0 = 1.2f * std::cos(a0), y0 = 1.2f * std::sin(a0);
        const float x1 = 1.2f * std::cos(a1), y1 = 1.2f * std::sin(a1);
        const GLfloat normal[3] = {0.6f * std::cos(a0), 0.6f * std::sin(a0), 0.8f};
        glNormal3fv(normal);
        const GLfloat centre[3] = {0, 0, 0.3f}, p0[3] = {x0, y0, 0}, p1[3] = {x1, y1, 0};
        // Every other triangle wound the other way: it shows its back.
        const GLfloat* corners[3] = {centre, i % 2 ? p1 : p0, i % 2 ? p0 : p1};
        for (const GLfloat* c : corners) {
            const float d = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
            glColor4f(d + 0.2f, d, 0.2f, 1.0f);
            glVertex3fv(c);
        }
    }
    glEnd();
}

void SetupLight(const GLfloat* position)
{
    const GLfloat ambient[] = {0.3f, 0.3f, 0.5f, 0.3f};
    const GLfloat diffuse[] = {0.6f, 0.6f, 0.6f, 0.6f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
}

void LitScene(bool colorMaterial, bool twoSided)
{
    if (colorMaterial)
        glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided ? GL_TRUE : GL_FALSE);
    Perspective();
    glEnable(GL_LIGHTING);
    glTranslatef(0.0f, 0.0f, -4.0f);
    glRotatef(25.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-35.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(15.0f, 0.0f, 0.0f, 1.0f);
    LitRing();
}

// --- the cases ---

void Clear()
{
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Triangles()
{
    Ortho();
    glBegin(GL_TRIANGLES);
    glColor4f(1, 0, 0, 1);
    glVertex2f(4.5f, 3.25f);
    glColor4f(0, 1, 0, 1);
    glVertex2f(80.0f, 10.0f);
    glColor4f(0, 0, 1, 1);
    glVertex2f(30.0f, 60.0f);
    glVertex2i(85, 30);  // the colour stays from the vertex before
    glVertex2i(88, 64);
    glColor4f(1, 1, 1, 1);
    glVertex2i(50, 64);
    glVertex2i(0, 0);  // an unfinished triangle: not drawn
    glEnd();
}

// Four corner colours show the diagonal a quad is split along; the colour and texture
// coordinate of each vertex carry over from the call before.
void Quads()
{
    Ortho();
    glBegin(GL_QUADS);
    glColor4f(1, 0, 0, 1);
    glVertex2i(5, 5);
    glColor4f(0, 1, 0, 1);
    glVertex2i(10, 60);
    glColor4f(0, 0, 1, 1);
    glVertex2i(50, 55);
    glColor4f(1, 1, 1, 1);
    glVertex2i(45, 3);
    glColor4f(1, 0, 1, 1);
    glVertex2f(55.5f, 10.5f);
    glVertex2f(58.0f, 50.0f);
    glColor4f(0, 1, 1, 1);
    glVertex2f(88.0f, 62.0f);
    glVertex2f(85.0f, 6.0f);
    glEnd();
}

// Unlit colours are clamped to 0..1 before they run across the primitive (the scroller's
// green goes past 1).
void ColoursBeyondOne()
{
    Ortho();
    glBegin(GL_QUADS);
    glColor4f(1.6f, -0.4f, 0.5f, 1.0f);
    glVertex2i(2, 2);
    glVertex2i(2, 62);
    glColor4f(-1.0f, 2.0f, 0.3f, 1.0f);
    glVertex2i(86, 62);
    glVertex2i(86, 2);
    glEnd();
}

// Points at whole coordinates, as the bars draw them, in a viewport that is not the window's.
void Points()
{
    glViewport(7, 5, 70, 50);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 70.0, 50.0, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_POINTS);
    for (int i = 0; i < 70; i += 3) {
        glColor4f(i / 70.0f, 1.0f - i / 70.0f, 0.5f, 1.0f);
        glVertex2i(i, 0);
        glVertex2i(69 - i, 49);
        glVertex2i(i, i % 50);
    }
    glEnd();
}

void TextureLinear()
{
    Ortho();
    const GLuint texture = MakeTexture(3, GL_LINEAR, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 0.5f, 1.0f, 1.0f);
    Quad(3, 3, 87, 63);
    glDeleteTextures(1, &texture);
}

// As the scroller draws its glyphs: nearest texels when magnified, coordinates inside the
// texture, two colours down the quad.
void TextureNearest()
{
    Ortho();
    const GLuint texture = MakeTexture(3, GL_LINEAR, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor4f(1.0f, 0.0f, 0.3f, 1.0f);
    glTexCoord2f(0.03f, 0.97f);
    glVertex2f(5.0f, 4.0f);
    glTexCoord2f(0.97f, 0.97f);
    glVertex2f(80.0f, 8.0f);
    glColor4f(1.0f, 1.0f, 0.8f, 1.0f);
    glTexCoord2f(0.97f, 0.03f);
    glVertex2f(84.0f, 60.0f);
    glTexCoord2f(0.03f, 0.03f);
    glVertex2f(8.0f, 62.0f);
    glEnd();
    glDeleteTextures(1, &texture);
}

// The internal formats 1 to 4 from the same RGB pixels, one quarter each.
void InternalFormats()
{
    Ortho();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    for (GLint components = 1; components <= 4; ++components) {
        const GLuint texture = MakeTexture(components, GL_NEAREST, GL_NEAREST);
        const int x = (components - 1) % 2 * 45, y = (components - 1) / 2 * 33;
        Quad(x, y, x + 44, y + 32);
        glDeleteTextures(1, &texture);
    }
}

void Blending()
{
    Ortho();
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glColor4f(0.9f, 0.3f, 0.1f, 0.5f);
    Quad(5, 5, 60, 50);
    glColor4f(0.2f, 0.6f, 0.9f, 0.7f);
    Quad(30, 20, 85, 62);
    glDisable(GL_BLEND);
}

// Two triangles through each other in perspective: the nearer wins pixel by pixel, with
// GL_LEQUAL; the matrix stack holds the view while each one is moved.
void DepthAndMatrices()
{
    Perspective();
    glTranslatef(0.0f, 0.0f, -3.0f);
    const GLfloat a[3][3] = {{-1.2f, -0.8f, -0.5f}, {1.2f, -0.6f, 0.5f}, {0.0f, 0.9f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        glPushMatrix();
        glRotatef(i ? 70.0f : -20.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(10.0f, 1.0f, 0.0f, 0.0f);
        glBegin(GL_TRIANGLES);
        glColor4f(i ? 0.2f : 1.0f, i ? 1.0f : 0.3f, 0.2f, 1.0f);
        for (const GLfloat* p : a)
            glVertex3fv(p);
        glEnd();
        glPopMatrix();
    }
}

const GLfloat FarLight[] = {0.0f, 0.0f, 12.0f, 0.0f};  // the intro's: a direction

void Lighting()
{
    SetupLight(FarLight);
    LitScene(true, true);
}

void LightingOneSided()
{
    SetupLight(FarLight);
    LitScene(true, false);
}

void LightingFixedMaterial()
{
    SetupLight(FarLight);
    LitScene(false, true);
}

// A light at a point, given under a turned modelview: it stays where it was given.
void LightingAtAPoint()
{
    glRotatef(40.0f, 0.0f, 1.0f, 0.0f);
    const GLfloat position[] = {1.5f, 1.0f, -2.0f, 1.0f};
    SetupLight(position);
    LitScene(true, true);
}

// What is enabled inside a pushed attribute level is gone after the pop.
void EnableBitsPushed()
{
    Ortho();
    const GLuint texture = MakeTexture(3, GL_LINEAR, GL_LINEAR);
    glEnable(GL_BLEND);
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glColor4f(0.3f, 0.8f, 0.4f, 0.6f);
    Quad(5, 5, 40, 60);
    glPopAttrib();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    Quad(30, 10, 85, 50);
    glDisable(GL_BLEND);
    glDeleteTextures(1, &texture);
}

struct GlCase {
    const char* name;
    void (*draw)();
};

const GlCase Cases[] = {
    {"clear", Clear},
    {"triangles", Triangles},
    {"quads", Quads},
    {"colours-beyond-one", ColoursBeyondOne},
    {"points", Points},
    {"texture-linear", TextureLinear},
    {"texture-nearest", TextureNearest},
    {"internal-formats", InternalFormats},
    {"blending", Blending},
    {"depth-and-matrices", DepthAndMatrices},
    {"lighting", Lighting},
    {"lighting-one-sided", LightingOneSided},
    {"lighting-fixed-material", LightingFixedMaterial},
    {"lighting-at-a-point", LightingAtAPoint},
    {"enable-bits-pushed", EnableBitsPushed},
};

// The state every case starts from: the shell's, with nothing else enabled.
void Reset()
{
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (GLenum cap : {GL_BLEND, GL_TEXTURE_2D, GL_LIGHTING, GL_LIGHT1, GL_COLOR_MATERIAL})
        glDisable(cap);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
}

#ifdef __EMSCRIPTEN__
EM_JS(void, PageCase, (const char* name, const unsigned char* rgb, int bytes),
      { (Module.quillCases = Module.quillCases || {})[UTF8ToString(name)] = HEAPU8.slice(rgb, rgb + bytes); });
EM_JS(void, PageProblem, (const char* text),
      { (Module.quillProblems = Module.quillProblems || []).push(UTF8ToString(text)); });

void Deliver(const char* name, const std::vector<uint8_t>& rgb)
{
    PageCase(name, rgb.data(), static_cast<int>(rgb.size()));
}

void Problem(const std::string& text)
{
    PageProblem(text.c_str());
}
#else
std::string outFolder;
int problems = 0;

void Deliver(const char* name, const std::vector<uint8_t>& rgb)
{
    const std::string path = outFolder + "/" + name + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "gl_cases: cannot write %s\n", path.c_str());
        ++problems;
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", Width, Height);
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    std::fclose(file);
}

void Problem(const std::string& text)
{
    std::fprintf(stderr, "gl_cases: %s\n", text.c_str());
    ++problems;
}
#endif

#ifdef __EMSCRIPTEN__
// Calls the layer does not take are errors that glGetError reports (the system's OpenGL takes them).
void CheckUnknownCallsAreErrors()
{
    const struct {
        const char* what;
        void (*call)();
        GLenum error;
    } unknown[] = {
        {"glEnable(GL_FOG)", [] { glEnable(GL_FOG); }, GL_INVALID_ENUM},
        {"glBegin(GL_LINES)", [] { glBegin(GL_LINES); }, GL_INVALID_ENUM},
        {"glPushAttrib(GL_CURRENT_BIT)", [] { glPushAttrib(GL_CURRENT_BIT); }, GL_INVALID_ENUM},
        {"glLightfv(GL_LIGHT0)", [] { glLightfv(GL_LIGHT0, GL_AMBIENT, FarLight); }, GL_INVALID_ENUM},
        {"glShadeModel(GL_FLAT)", [] { glShadeModel(GL_FLAT); }, GL_INVALID_ENUM},
        {"glPopMatrix() on an empty stack", [] { glPopMatrix(); }, GL_STACK_UNDERFLOW},
    };
    for (const auto& u : unknown) {
        u.call();
        const GLenum error = glGetError();
        if (error != u.error)
            Problem(std::string(u.what) + " gave error " + std::to_string(error) + ", not " + std::to_string(u.error));
    }
}
#endif

#ifdef __EMSCRIPTEN__
// glReadPixels gives a rectangle as RGBA what it gives as RGB, rows padded as GL_PACK_ALIGNMENT
// says, and writes nothing for an empty one (on a finer drawing buffer too, where the layer
// picks the picture's pixels out of the buffer's).
void CheckReadPixelsFormats()
{
    constexpr int X = 5, Y = 7, W = 11, H = 3;
    std::vector<uint8_t> rgb(W * H * 3), rgba(48 * H, 0xee);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(X, Y, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glReadPixels(X, Y, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                if (rgba[y * 48 + x * 4 + c] != rgb[(y * W + x) * 3 + c]) {
                    Problem("glReadPixels: RGBA and RGB differ at " + std::to_string(x) + "," + std::to_string(y));
                    return;
                }
    std::vector<uint8_t> untouched(16, 0xee);
    glReadPixels(X, Y, 0, 2, GL_RGB, GL_UNSIGNED_BYTE, untouched.data());
    glReadPixels(X, Y, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, untouched.data());
    if (untouched != std::vector<uint8_t>(16, 0xee))
        Problem("glReadPixels wrote for an empty rectangle");
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}
#endif

long IgnoreMessages(platform::Window*, const platform::Message&)
{
    return 0;
}

}  // namespace

#ifdef __EMSCRIPTEN__
EMSCRIPTEN_KEEPALIVE
#endif
extern "C" void RunGlCases()
{
    // The shell's context set-up.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    for (const GlCase& c : Cases) {
        Reset();
        c.draw();
        Deliver(c.name, ReadFrame(Width, Height));
        if (const GLenum error = glGetError())
            Problem(std::string(c.name) + ": GL error " + std::to_string(error));
    }
#ifdef __EMSCRIPTEN__
    CheckReadPixelsFormats();
    CheckUnknownCallsAreErrors();
#endif
}

int main(int argc, char** argv)
{
#ifdef __EMSCRIPTEN__
    (void)argc, (void)argv;
#else
    if (argc != 2) {
        std::fprintf(stderr, "usage: gl_cases OUT_FOLDER\n");
        return 2;
    }
    outFolder = argv[1];
#endif
    int depthBits = 0;
    platform::Window* window = nullptr;
    platform::GLContext* context = nullptr;
    if (platform::RegisterWindowClass(nullptr, IgnoreMessages))
        window = platform::CreateAppWindow("GL cases", Width, Height, false);
    if (window)
        context = platform::CreateContext(window, {32, 16}, &depthBits);
    if (!context || !platform::MakeCurrent(window, context)) {
        Problem("no OpenGL context");
        return 1;
    }
    RunGlCases();
#ifdef __EMSCRIPTEN__
    // The context stays for the page, which runs the cases again once it has lost it.
    EM_ASM({ Module.quillCasesDone = true; });
    return 0;
#else
    platform::ReleaseCurrent();
    platform::DeleteContext(context);
    platform::DestroyAppWindow(window);
    platform::UnregisterWindowClass();
    return problems ? 1 : 0;
#endif
}
