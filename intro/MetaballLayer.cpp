// The lit, turning metaball object in the middle band.
#include <GL/gl.h>
#include "intro/Intro.h"
#include "metaballs/BlobField.h"
#include "metaballs/BlobSurface.h"

namespace {

// The object sits this far in front of the eye and turns one degree per this many ms.
constexpr float ObjectDistance = 1.5f;
constexpr float MillisecondsPerDegree = 10.0f;
// Vertex colour: red d + BaseTint, green d, blue BaseTint, for squared distance d from the centre.
constexpr float BaseTint = 0.2f;

}  // namespace

void CBlobSurface::Draw() const
{
    glBegin(GL_TRIANGLES);
    for (const SurfaceTriangle& triangle : triangles) {
        glNormal3fv(&triangle.normal.x);
        for (const Point3& vertex : triangle.vertex) {
            const float d = vertex.z * vertex.z + vertex.y * vertex.y + vertex.x * vertex.x;
            glColor4f(d + BaseTint, d, BaseTint, 1.0f);
            glVertex3fv(&vertex.x);
        }
    }
    glEnd();
}

void CIntro::DrawMetaballs()
{
    const float angle = static_cast<float>(elapsed) / MillisecondsPerDegree;

    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    glTranslatef(0.0f, 0.0f, -ObjectDistance);
    glRotatef(angle, 1.0f, 0.0f, 0.0f);
    glRotatef(angle, 0.0f, 1.0f, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);

    // The surface is built from the centres the previous frame set; the blobs move after.
    metaballSurface.SampleField();
    metaballSurface.BuildSurface();
    MoveBlobs(angle);
    metaballSurface.Draw();

    glPopAttrib();
}
