// The blob field: where the iso-surface crosses the axes, its symmetry, the guarded centre,
// the row form against the point form, and the motion law.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>
#include "metaballs/BlobField.h"
#include "metaballs/BlobRows.h"

namespace {

// Every test starts and ends with the centres where the intro starts: all at the origin.
class BlobFieldTest : public ::testing::Test {
protected:
    void SetUp() override { MoveBlobs(0.0f); }
    void TearDown() override { MoveBlobs(0.0f); }

    static void PlaceAll(float x, float y, float z)
    {
        for (Blob& blob : blobs)
            blob.x = x, blob.y = y, blob.z = z;
    }
    // Moves every blob but one out of reach: their terms fall below 1e-10 near the origin.
    static void KeepOnly(int lone)
    {
        for (int b = 0; b < BlobCount; ++b)
            if (b != lone)
                blobs[b].x = 100.0f;
    }
};

// Distance from the origin along (dx, dy, dz) at which the field falls to the iso level.
float Crossing(float dx, float dy, float dz)
{
    float inside = 0.0f, outside = 1.0f;
    for (int step = 0; step < 60; ++step) {
        const float middle = 0.5f * (inside + outside);
        (BlobField(middle * dx, middle * dy, middle * dz) >= BlobIsoLevel ? inside : outside) = middle;
    }
    return inside;
}

TEST_F(BlobFieldTest, MergedBlobCrossesEveryAxisAtTheSameDistance)
{
    const double expected = std::pow(0.001625 / 0.5, 0.25);  // 0.2388
    for (float sign : {1.0f, -1.0f}) {
        EXPECT_NEAR(Crossing(sign, 0, 0), expected, 1e-5);
        EXPECT_NEAR(Crossing(0, sign, 0), expected, 1e-5);
        EXPECT_NEAR(Crossing(0, 0, sign), expected, 1e-5);
    }
    EXPECT_NEAR(expected, 0.2388, 1e-4);
}

TEST_F(BlobFieldTest, LoneBlobIsARoundedCube)
{
    struct Case {
        int blob;
        double axisCrossing;  // (s^2 / 0.5)^(1/4)
    };
    for (const Case& c : {Case{0, 0.1189}, Case{1, 0.1880}, Case{2, 0.2060}}) {
        SetUp();
        KeepOnly(c.blob);
        const double s2 = static_cast<double>(blobs[c.blob].strength) * blobs[c.blob].strength;
        EXPECT_NEAR(Crossing(0, 1, 0), c.axisCrossing, 1e-4) << "blob " << c.blob;
        EXPECT_NEAR(Crossing(0, 0, -1), c.axisCrossing, 1e-4) << "blob " << c.blob;
        // Along the diagonal the surface is at (r, r, r) with r = (s^2 / 1.5)^(1/4): closer
        // to the centre than the axis crossing, as for a rounded cube (a sphere would give
        // r = crossing / sqrt(3)).
        const double r = std::pow(s2 / 1.5, 0.25);
        EXPECT_NEAR(Crossing(1, 1, 1), r, 1e-5) << "blob " << c.blob;
        EXPECT_LT(r, c.axisCrossing);
        EXPECT_GT(r * std::sqrt(3.0), c.axisCrossing);
    }
}

TEST_F(BlobFieldTest, MirroringThroughTheCentreKeepsTheValue)
{
    // Dyadic centre and offsets: every difference is exact, so the values must be equal.
    PlaceAll(0.125f, -0.25f, 0.375f);
    for (float d : {0.015625f, 0.0625f, 0.1875f, 0.5f}) {
        const float reference = BlobField(0.125f + d, -0.25f + d / 2, 0.375f + d / 4);
        EXPECT_EQ(BlobField(0.125f - d, -0.25f + d / 2, 0.375f + d / 4), reference) << d;
        EXPECT_EQ(BlobField(0.125f + d, -0.25f - d / 2, 0.375f + d / 4), reference) << d;
        EXPECT_EQ(BlobField(0.125f + d, -0.25f + d / 2, 0.375f - d / 4), reference) << d;
    }
}

TEST_F(BlobFieldTest, AtACentreTheValueIsLargeButFinite)
{
    for (float offset : {0.0f, 1e-12f, 1e-10f, -1e-9f}) {
        const float value = BlobField(offset, 0.0f, 0.0f);  // all three centres at the origin
        EXPECT_TRUE(std::isfinite(value)) << offset;
        EXPECT_GT(value, 1e30f) << offset;
    }
    KeepOnly(2);
    blobs[2] = {blobs[2].strength, 0.3f, -0.2f, 0.1f};
    EXPECT_TRUE(std::isfinite(BlobField(0.3f, -0.2f, 0.1f)));
    EXPECT_GT(BlobField(0.3f, -0.2f, 0.1f), 1e30f);
}

TEST_F(BlobFieldTest, EveryRowSetGivesTheSameBitsAsThePointForm)
{
    // Every row set the processor runs (the plain set among them), on grid-like rows of several
    // lengths (whole groups of four and eight points and every kind of remainder) at the
    // centres of a few frames, and on one row through a centre.
    for (const BlobRowSet* set : AvailableBlobRows()) {
        for (float a : {0.0f, 100.0f, 523.7f, 2000.0f}) {
            MoveBlobs(a);
            for (int count : {1, 3, 4, 7, 8, 9, 15, 16, 17, 26, 33}) {
                std::vector<float> z(count), values(count), expected(count);
                for (int k = 0; k < count; ++k)
                    z[k] = static_cast<float>(2 * k) / static_cast<float>(count) - 1.0f;
                const float x = -0.36f, y = 0.12f;
                set->row(x, y, z.data(), count, values.data());
                for (int k = 0; k < count; ++k)
                    expected[k] = BlobField(x, y, z[k]);
                ASSERT_EQ(std::memcmp(values.data(), expected.data(), count * sizeof(float)), 0)
                    << set->name << " a " << a << " count " << count;
            }
        }
        const float z[3] = {blobs[1].z - 0.08f, blobs[1].z, blobs[1].z + 0.08f};
        float values[3];
        set->row(blobs[1].x, blobs[1].y, z, 3, values);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(values[k], BlobField(blobs[1].x, blobs[1].y, z[k])) << set->name;
    }
}

// The row sets this processor runs, widest first, asked of the processor itself: the SSE2 and
// AVX sets are built for x86-64 (every x86-64 processor has SSE2), the plain set everywhere.
std::vector<std::string> RowSetsTheProcessorRuns()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        return {"avx", "sse2", "plain"};
    return {"sse2", "plain"};
#else
    return {"plain"};
#endif
}

TEST(BlobRowChoice, TheFieldUsesTheWidestSetTheProcessorRuns)
{
    const std::vector<std::string> expected = RowSetsTheProcessorRuns();
    std::vector<std::string> available;
    for (const BlobRowSet* set : AvailableBlobRows())
        available.push_back(set->name);
    EXPECT_EQ(available, expected);
    ASSERT_NE(blobRows, nullptr);
    EXPECT_EQ(blobRows->name, expected.front());
    EXPECT_EQ(&FastestBlobRows(), blobRows);
}

TEST_F(BlobFieldTest, MotionLaw)
{
    MoveBlobs(0.0f);
    for (const Blob& blob : blobs) {
        EXPECT_EQ(blob.x, 0.0f);
        EXPECT_EQ(blob.y, 0.0f);
        EXPECT_EQ(blob.z, 0.0f);
    }
    // Each coordinate is amplitude * sin(a / divisor): at a = divisor * pi / 2 it reaches its
    // amplitude (the other coordinates are somewhere else on their own waves).
    struct Coordinate {
        int blob;
        float Blob::*axis;
        float amplitude;
        float divisor;
    };
    const Coordinate law[] = {
        {0, &Blob::x, 0.1f, 140}, {0, &Blob::y, 0.2f, 120}, {0, &Blob::z, 0.15f, 100},
        {1, &Blob::x, 0.35f, 40}, {1, &Blob::y, 0.25f, 80}, {1, &Blob::z, 0.15f, 120},
        {2, &Blob::x, 0.3f, 80},  {2, &Blob::y, 0.05f, 60}, {2, &Blob::z, 0.25f, 30},
    };
    for (const Coordinate& c : law) {
        MoveBlobs(c.divisor * std::numbers::pi_v<float> / 2);
        EXPECT_NEAR(blobs[c.blob].*c.axis, c.amplitude, 1e-6) << "blob " << c.blob << " divisor " << c.divisor;
        MoveBlobs(c.divisor * std::numbers::pi_v<float> * 1.5f);
        EXPECT_NEAR(blobs[c.blob].*c.axis, -c.amplitude, 1e-6) << "blob " << c.blob << " divisor " << c.divisor;
    }
    const float strengths[BlobCount] = {0.01f, 0.025f, 0.03f};
    for (int b = 0; b < BlobCount; ++b)
        EXPECT_EQ(blobs[b].strength, strengths[b]);
}

}  // namespace
