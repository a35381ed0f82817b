/*
 * Windows a stretch of samples, transforms it as a complex signal with zero imaginary part, and
 * returns unscaled bin magnitudes.
 */
#include "bench/compare/Spectrum.h"

#include <cmath>
#include <numbers>
#include <utility>

void Fft(std::vector<double>& re, std::vector<double>& im)
{
    const size_t n = re.size();
    for (size_t i = 1, j = 0; i < n; ++i) {  // bit-reversed order
        // Adds one to j from the top bit down, carrying rightwards: for n = 8, j runs 4, 2, 6, 1,
        // 5, 3, 7.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swaps each pair once; a second swap would undo it.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(length);
        for (size_t start = 0; start < n; start += length) {
            for (size_t k = 0; k < length / 2; ++k) {
                const double wr = std::cos(angle * double(k)), wi = std::sin(angle * double(k));
                const size_t a = start + k, b = a + length / 2;
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                // b goes first, as both results need the old value at a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

std::vector<double> MagnitudeSpectrum(const std::vector<float>& mono, size_t first, size_t size)
{
    std::vector<double> re(size, 0.0), im(size, 0.0);
    for (size_t i = 0; i < size && first + i < mono.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(size));
        re[i] = mono[first + i] * hann;
    }
    Fft(re, im);
    // Real input makes the upper bins mirror the lower, so size 8 needs only bins 0 to 4.
    std::vector<double> magnitude(size / 2 + 1);
    for (size_t k = 0; k < magnitude.size(); ++k)
        magnitude[k] = std::hypot(re[k], im[k]);
    return magnitude;
}
