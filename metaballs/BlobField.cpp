#include "metaballs/BlobField.h"
#include <cfloat>
#include <cmath>

// All centres start at the origin, so the first surface is the three blobs merged.
Blob blobs[BlobCount] = {
    {0.01f, 0.0f, 0.0f, 0.0f},
    {0.025f, 0.0f, 0.0f, 0.0f},
    {0.03f, 0.0f, 0.0f, 0.0f},
};

namespace {

// On (or within about 1e-9 of) a centre the denominator is 0 or too small to divide by; the
// smallest normal float keeps the term large but finite.
inline float GuardDenominator(float denominator)
{
    return denominator < FLT_MIN ? FLT_MIN : denominator;
}

// One coordinate of the motion law: amplitude * sin(a / divisor).
float Swing(double amplitude, float a, float divisor)
{
    return static_cast<float>(amplitude * std::sin(static_cast<double>(a / divisor)));
}

}  // namespace

float BlobField(float x, float y, float z)
{
    float value = 0.0f;
    for (const Blob& blob : blobs) {
        const float dx = x - blob.x;
        const float dy = y - blob.y;
        const float dz = z - blob.z;
        const float denominator = dz * dz * dz * dz + dy * dy * dy * dy + dx * dx * dx * dx;
        value += blob.strength * blob.strength / GuardDenominator(denominator);
    }
    return value;
}

void MoveBlobs(float a)
{
    blobs[0].x = Swing(0.1, a, 140.0f);
    blobs[0].y = Swing(0.2, a, 120.0f);
    blobs[0].z = Swing(0.15, a, 100.0f);
    blobs[1].x = Swing(0.35, a, 40.0f);
    blobs[1].y = Swing(0.25, a, 80.0f);
    blobs[1].z = Swing(0.15, a, 120.0f);
    blobs[2].x = Swing(0.3, a, 80.0f);
    blobs[2].y = Swing(0.05, a, 60.0f);
    blobs[2].z = Swing(0.25, a, 30.0f);
}
