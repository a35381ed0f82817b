// Building blocks of the instrument samples. Everything is plain double arithmetic (no
// library transcendental functions), so the samples come out the same in every build.
#pragma once
#include <cstdint>
#include <vector>

constexpr double Pi = 3.14159265358979323846;

// sin(2 pi turns), from a polynomial on a quarter wave; accurate to about 1e-9.
double SineTurns(double turns);

// (1 - t / length)^power for 0 <= t < length, else 0: a decay that ends exactly at zero.
double Decay(double t, double length, int power);

// A smooth limiter close to tanh(x) for |x| <= 3, and +-1 beyond.
double SoftClip(double x);

// 2^(semitones / 12), by repeated multiplication.
double SemitoneRatio(int semitones);

// One cycle of cycleLength samples, band-limited to the given number of harmonics (with
// Lanczos smoothing against ringing), normalised to a peak of 1.
std::vector<double> SawCycle(int cycleLength, int harmonics);
std::vector<double> PulseCycle(int cycleLength, int harmonics, double duty);

// Scales to a peak of 1 (an all-zero signal stays zero).
void Normalise(std::vector<double>& signal);

// Signed 8-bit sample values (-127..127, rounded) in the 16-bit form the XM writer takes.
std::vector<int16_t> ToPcm8(const std::vector<double>& signal);
