#pragma once

#include <cstddef>
#include <vector>

// Float images and the few drawing operations the picture generators need.
// Only + - * / and sqrt are used on floats, so the pictures come out the same
// with any compiler and optimisation level.

struct Point {
    float x;
    float y;
};

// A closed outline. Holes are cut out of the outlines they lie in.
struct Contour {
    std::vector<Point> points;
    bool hole = false;
};

// One float per pixel, row-major, top row first.
struct FloatMap {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    FloatMap() = default;
    FloatMap(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0.0f) { }
    float& At(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float At(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
    // 0 outside the map.
    float Sample(int x, int y) const;
};

struct Colour {
    float r;
    float g;
    float b;
};

struct ColourMap {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    ColourMap(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), Colour{0, 0, 0}) { }
    Colour& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Antialiased coverage (0..1) of the union of the outlines, holes cut out.
FloatMap Rasterise(const std::vector<Contour>& contours, int width, int height);

// Three passes of a box blur of the given radius: close to a Gaussian.
FloatMap Blur(const FloatMap& map, int radius);

// The map moved by whole pixels; what moves in is 0.
FloatMap Shift(const FloatMap& map, int dx, int dy);

// Grows the covered area by radius pixels, with a soft edge.
FloatMap Dilate(const FloatMap& map, float radius);

float Clamp01(float v);
Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour c, float s);
Colour Add(Colour a, Colour b);

// Piecewise linear colour ramp: stops at ascending positions.
struct RampStop {
    float at;
    Colour colour;
};
Colour Ramp(const std::vector<RampStop>& stops, float t);
