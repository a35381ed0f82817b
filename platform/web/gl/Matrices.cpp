// The modelview and projection stacks and the calls that change them, in single precision as
// the desktop's OpenGL keeps them (gluPerspective multiplies the current matrix, as GLU does).
#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include "platform/web/gl/GlState.h"

namespace platform::webgl {

// Matrices are column-major: row r of column c is m[c * 4 + r], so a translation sits in m[12] to
// m[14]. The GL calls work on the top of the stack chosen by glMatrixMode, which CurrentMatrix
// returns by reference, so writing through it changes the state in place. Rotations and
// projections are built as a matrix of their own and multiplied in on the right, so the transform
// given last reaches a vertex first. Nothing is sent to WebGL here: DrawVertices reads both stack
// tops when it draws.
Matrix& CurrentMatrix()
{
    return glState.matrixMode == GL_PROJECTION ? glState.projection[glState.projectionTop]
                                               : glState.modelview[glState.modelviewTop];
}

// Gives a * b, in which b acts on a vertex first. The result is built apart from both operands, so
// a caller may assign it back to one of them, as MultiplyCurrent does.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix product;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            product.m[column * 4 + row] = sum;
        }
    return product;
}

// Lengths are not restored: a modelview that scales by 2 has c00 = 4 and determinant 8, so normals
// come out half as long, and the shader lights them as they are.
void NormalMatrix(const Matrix& modelview, float out[16])
{
    const float* m = modelview.m;
    // The cofactors of the upper-left 3 x 3 over its determinant: its inverse transpose.
    const float c00 = m[5] * m[10] - m[9] * m[6];
    const float c01 = m[9] * m[2] - m[1] * m[10];
    const float c02 = m[1] * m[6] - m[5] * m[2];
    const float determinant = m[0] * c00 + m[4] * c01 + m[8] * c02;
    // A singular modelview has no inverse. A zero scale avoids the division and makes the normals
    // zero, which leaves the ambient light alone.
    const float scale = determinant != 0 ? 1 / determinant : 0;
    const float n[16] = {c00 * scale,
                         (m[6] * m[8] - m[4] * m[10]) * scale,
                         (m[4] * m[9] - m[8] * m[5]) * scale,
                         0,
                         c01 * scale,
                         (m[0] * m[10] - m[8] * m[2]) * scale,
                         (m[8] * m[1] - m[0] * m[9]) * scale,
                         0,
                         c02 * scale,
                         (m[4] * m[2] - m[0] * m[6]) * scale,
                         (m[0] * m[5] - m[4] * m[1]) * scale,
                         0,
                         0,
                         0,
                         0,
                         1};
    for (int i = 0; i < 16; ++i)
        out[i] = n[i];
}

namespace {

void MultiplyCurrent(const Matrix& by)
{
    Matrix& current = CurrentMatrix();
    current = Multiply(current, by);
}

}  // namespace

}  // namespace platform::webgl

using namespace platform::webgl;

extern "C" {

void glMatrixMode(GLenum mode)
{
    if (InsideBeginEnd("glMatrixMode"))
        return;
    // Refusing other modes here lets the rest of the file treat whatever is not GL_PROJECTION as
    // modelview.
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
        RecordError(GL_INVALID_ENUM, "glMatrixMode", mode);
        return;
    }
    glState.matrixMode = mode;
}

void glLoadIdentity()
{
    if (!InsideBeginEnd("glLoadIdentity"))
        CurrentMatrix() = IdentityMatrix;
}

void glPushMatrix()
{
    if (InsideBeginEnd("glPushMatrix"))
        return;
    const bool projection = glState.matrixMode == GL_PROJECTION;
    // A reference, so the increment below moves the index kept in the state.
    int& top = projection ? glState.projectionTop : glState.modelviewTop;
    Matrix* stack = projection ? glState.projection : glState.modelview;
    // top is an index, not a count: with a depth of 2, a push at top 0 succeeds and one at top 1
    // overflows.
    if (top + 1 == (projection ? ProjectionStackDepth : ModelviewStackDepth)) {
        RecordError(GL_STACK_OVERFLOW, "glPushMatrix", glState.matrixMode);
        return;
    }
    stack[top + 1] = stack[top];
    ++top;
}

void glPopMatrix()
{
    if (InsideBeginEnd("glPopMatrix"))
        return;
    int& top = glState.matrixMode == GL_PROJECTION ? glState.projectionTop : glState.modelviewTop;
    // Entry 0 is never popped, so there is always a current matrix.
    if (top == 0) {
        RecordError(GL_STACK_UNDERFLOW, "glPopMatrix", glState.matrixMode);
        return;
    }
    --top;
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (InsideBeginEnd("glTranslatef"))
        return;
    float* m = CurrentMatrix().m;
    // Multiplying by a translation on the right changes the last column alone, so it can be done
    // in place: each row reads its old m[12 + row] before replacing it.
    for (int row = 0; row < 4; ++row)
        m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (InsideBeginEnd("glRotatef"))
        return;
    // In single precision, as the rest: the desktop's double-precision sine differs in the
    // last bits of a float at most.
    const float radians = angle * static_cast<float>(M_PI / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    Matrix r = IdentityMatrix;
    float* m = r.m;
    if (y == 0 && z == 0 && x != 0) {
        // About one axis the matrix holds the sine and cosine alone.
        const float sx = x > 0 ? s : -s;
        m[5] = c, m[6] = sx, m[9] = -sx, m[10] = c;
    } else if (x == 0 && z == 0 && y != 0) {
        // Only the axis's sign counts, not its length: 90 degrees about (0, -2, 0) gives sy = -1
        // and turns +x to +z.
        const float sy = y > 0 ? s : -s;
        m[0] = c, m[2] = -sy, m[8] = sy, m[10] = c;
    } else if (x == 0 && y == 0 && z != 0) {
        const float sz = z > 0 ? s : -s;
        m[0] = c, m[1] = sz, m[4] = -sz, m[5] = c;
    } else {
        const float length = std::sqrt(x * x + y * y + z * z);
        // A zero axis fails all three tests above and ends here, before the division, with the
        // current matrix unchanged.
        if (length == 0)
            return;
        x /= length, y /= length, z /= length;
        const float d = 1 - c;
        m[0] = x * x * d + c, m[4] = x * y * d - z * s, m[8] = x * z * d + y * s;
        m[1] = y * x * d + z * s, m[5] = y * y * d + c, m[9] = y * z * d - x * s;
        m[2] = x * z * d - y * s, m[6] = y * z * d + x * s, m[10] = z * z * d + c;
    }
    MultiplyCurrent(r);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal, GLdouble farVal)
{
    if (InsideBeginEnd("glOrtho"))
        return;
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    const float b = static_cast<float>(bottom), t = static_cast<float>(top);
    const float n = static_cast<float>(nearVal), f = static_cast<float>(farVal);
    // Compared after narrowing, since the divisions below are in float: 1.0 and 1.000000001 count
    // as equal.
    if (l == r || b == t || n == f) {
        RecordError(GL_INVALID_VALUE, "glOrtho", 0);
        return;
    }
    // Listed column by column. For left 0 and right 640, m[0] is 2 / 640 and m[12] is -1, so x
    // runs from -1 to 1.
    Matrix o{{2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0, -(r + l) / (r - l), -(t + b) / (t - b),
              -(f + n) / (f - n), 1}};
    MultiplyCurrent(o);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    if (InsideBeginEnd("gluPerspective"))
        return;
    const float radians = static_cast<float>(fovy / 2 * M_PI / 180);
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    if (depth == 0 || sine == 0 || aspect == 0)
        return;  // as GLU: nothing changes
    const double cotangent = std::cos(radians) / sine;
    // The -1 in m[11] puts the negated eye z into w for the perspective divide. With zNear 1 and
    // zFar 3, m[10] is -2 and m[14] is -3: eye z -1 gives -1 / 1 = -1, and eye z -3 gives 3 / 3 =
    // 1.
    Matrix p{{static_cast<float>(cotangent / aspect), 0, 0, 0, 0, static_cast<float>(cotangent), 0, 0, 0, 0,
              static_cast<float>(-(zFar + zNear) / depth), -1, 0, 0, static_cast<float>(-2 * zNear * zFar / depth), 0}};
    MultiplyCurrent(p);
}

}  // extern "C"
