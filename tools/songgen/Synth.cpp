#include "tools/songgen/Synth.h"

#include <algorithm>
#include <cmath>

double SineTurns(double turns)
{
    double t = turns - std::floor(turns);  // 0 <= t < 1
    if (t > 0.75)
        t -= 1.0;
    else if (t > 0.25)
        t = 0.5 - t;                // sin(pi - x) = sin(x)
    const double x = 2.0 * Pi * t;  // -pi/2 .. pi/2
    const double x2 = x * x;
    // Taylor series to x^13: the error on the quarter wave is below 1e-9.
    double sum = 1.0 / 6227020800.0;
    sum = 1.0 / 39916800.0 - x2 * sum;
    sum = 1.0 / 362880.0 - x2 * sum;
    sum = 1.0 / 5040.0 - x2 * sum;
    sum = 1.0 / 120.0 - x2 * sum;
    sum = 1.0 / 6.0 - x2 * sum;
    sum = 1.0 - x2 * sum;
    return x * sum;
}

double Decay(double t, double length, int power)
{
    if (t < 0.0 || t >= length)
        return 0.0;
    const double base = 1.0 - t / length;
    double value = 1.0;
    for (int i = 0; i < power; ++i)
        value *= base;
    return value;
}

double SoftClip(double x)
{
    if (x >= 3.0)
        return 1.0;
    if (x <= -3.0)
        return -1.0;
    return x * (27.0 + x * x) / (27.0 + 9.0 * x * x);  // Pade approximant of tanh
}

double SemitoneRatio(int semitones)
{
    constexpr double semitone = 1.0594630943592953;  // 2^(1/12)
    double ratio = 1.0;
    for (int i = 0; i < semitones; ++i)
        ratio *= semitone;
    for (int i = 0; i > semitones; --i)
        ratio /= semitone;
    return ratio;
}

namespace {

// Lanczos sigma factor of harmonic k out of n: tames the ringing of a cut-off series.
double Sigma(int k, int n)
{
    const double x = double(k) / double(n + 1);
    return SineTurns(x / 2.0) / (Pi * x);
}

}  // namespace

std::vector<double> SawCycle(int cycleLength, int harmonics)
{
    std::vector<double> cycle(size_t(cycleLength), 0.0);
    for (int k = 1; k <= harmonics; ++k) {
        const double amplitude = Sigma(k, harmonics) / k;
        for (int i = 0; i < cycleLength; ++i)
            cycle[size_t(i)] += amplitude * SineTurns(double(k) * i / cycleLength);
    }
    Normalise(cycle);
    return cycle;
}

std::vector<double> PulseCycle(int cycleLength, int harmonics, double duty)
{
    // The Fourier series of a pulse that is high for the first duty of the cycle.
    std::vector<double> cycle(size_t(cycleLength), 0.0);
    for (int k = 1; k <= harmonics; ++k) {
        const double amplitude = Sigma(k, harmonics) * SineTurns(k * duty / 2.0) / k;
        for (int i = 0; i < cycleLength; ++i)
            cycle[size_t(i)] += amplitude * SineTurns(k * (double(i) / cycleLength - duty / 2.0) + 0.25);
    }
    Normalise(cycle);
    return cycle;
}

void Normalise(std::vector<double>& signal)
{
    double peak = 0.0;
    for (double v : signal)
        peak = std::max(peak, std::fabs(v));
    if (peak == 0.0)
        return;
    for (double& v : signal)
        v /= peak;
}

std::vector<int16_t> ToPcm8(const std::vector<double>& signal)
{
    std::vector<int16_t> pcm;
    pcm.reserve(signal.size());
    for (double v : signal) {
        const long byte = std::clamp(std::lround(v * 127.0), -127L, 127L);
        pcm.push_back(int16_t(byte * 256));
    }
    return pcm;
}
