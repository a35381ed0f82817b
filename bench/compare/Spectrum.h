// Magnitude spectra of short stretches of sound, for the comparison measures.
#pragma once
#include <cstddef>
#include <vector>

// In-place radix-2 FFT of re + i im; the size is a power of two.
void Fft(std::vector<double>& re, std::vector<double>& im);

// Magnitudes of bins 0 .. size/2 of a Hann-windowed stretch of mono samples starting at
// first (samples past the end count as silence).
std::vector<double> MagnitudeSpectrum(const std::vector<float>& mono, size_t first, size_t size);
