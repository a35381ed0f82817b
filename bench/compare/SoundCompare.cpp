/*
 * Measures how alike two stereo renders sound, without expecting equal samples. For onsets,
 * OnsetStrength turns sound into one flux value per hop; CorrelateOnsetStrength compares two such
 * curves directly, while OnsetTimes picks peaks from them for CompareOnsets to pair.
 * CompareBalance works on the raw stereo samples, and ComparePitch on a mono mix, window by
 * window. The functions share constants but no mutable state. Both flux curves must come from the
 * same rate, since lags and times are counted in hops.
 */
#include "bench/compare/SoundCompare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "bench/compare/Spectrum.h"

namespace {

constexpr double FullScale = 32768.0;
constexpr size_t OnsetFft = 1024;
constexpr size_t OnsetHop = 256;
constexpr int PeakRadius = 6;       // hops on each side an onset must top
constexpr int AverageRadius = 12;   // hops on each side of the local average
constexpr double OnsetDelta = 0.3;  // of the flux's overall mean, above the local average
// At 44100 Hz a bin is about 10.8 Hz wide, too coarse for low notes, so AnalyseWindow refines the
// peak between bins.
constexpr size_t PitchFft = 4096;
constexpr double LowestHz = 80.0, HighestPeakHz = 2500.0, HighestChromaHz = 5000.0;
constexpr double SilentRmsDb = -50.0;
constexpr double ReferenceHz = 440.0;

// Averages the two sides into -1..1: two samples of -32768 give -65536 / 65536 = -1. The sum is
// taken as int, so it cannot overflow 16 bits.
std::vector<float> Mono(const std::vector<int16_t>& pcm)
{
    std::vector<float> mono(pcm.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = float((pcm[2 * i] + pcm[2 * i + 1]) / (2.0 * FullScale));
    return mono;
}

// The floor of 1e-9 makes silence -180 dB instead of minus infinity, so two silent sides differ by
// 0 dB rather than NaN.
double Db(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

// Takes a copy because nth_element reorders it. An even count gives the upper middle value: {1, 2,
// 3, 4} gives 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The peak and chroma are filled in only when sounding is true; ComparePitch checks that before
// using them.
struct WindowPitch {
    bool sounding = false;
    double peakHz = 0.0;
    std::array<double, 12> chroma{};
};

WindowPitch AnalyseWindow(const std::vector<float>& mono, size_t first, int rate)
{
    WindowPitch w;
    double energy = 0.0;
    for (size_t i = first; i < first + PitchFft && i < mono.size(); ++i)
        energy += double(mono[i]) * mono[i];
    // Quiet windows stop here, since the strongest peak of near-silence says nothing about pitch.
    // -50 dB is an RMS of about 0.003.
    if (Db(std::sqrt(energy / PitchFft)) < SilentRmsDb)
        return w;
    w.sounding = true;
    const std::vector<double> magnitude = MagnitudeSpectrum(mono, first, PitchFft);
    const double binHz = double(rate) / double(PitchFft);
    size_t best = 0;
    // The start above bin 0 keeps log2 finite and lets best == 0 mean "none yet"; stopping one bin
    // short of the end keeps best + 1 in range for the parabola.
    for (size_t k = size_t(LowestHz / binHz); k + 1 < magnitude.size() && k * binHz <= HighestChromaHz; ++k) {
        const double hz = double(k) * binHz;
        if (hz <= HighestPeakHz && (best == 0 || magnitude[k] > magnitude[best]))
            best = k;
        // Semitones from 440 Hz, folded to one octave. The remainder can be negative, hence the +
        // 12 below: 392 Hz is -2 semitones and lands in class 10.
        const int pitchClass = int(std::lround(12.0 * std::log2(hz / ReferenceHz))) % 12;
        w.chroma[size_t((pitchClass + 12) % 12)] += magnitude[k] * magnitude[k];
    }
    // A parabola through the log magnitudes around the peak places it between bins.
    const double a = std::log(magnitude[best - 1] + 1e-12), b = std::log(magnitude[best] + 1e-12),
                 c = std::log(magnitude[best + 1] + 1e-12);
    const double denominator = a - 2.0 * b + c;
    // Log magnitudes 1, 3, 2 give 0.5 * (1 - 2) / (1 - 6 + 2) = 0.17 of a bin towards the larger
    // neighbour. A flat top has a zero denominator and stays on its bin.
    const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    w.peakHz = (double(best) + shift) * binHz;
    return w;
}

// Depends on the proportions between pitch classes, not on loudness, so a level difference between
// the renders does not lower it. An all-zero chroma gives 0 instead of dividing by zero.
double Cosine(const std::array<double, 12>& x, const std::array<double, 12>& y)
{
    const double xy = std::inner_product(x.begin(), x.end(), y.begin(), 0.0);
    const double xx = std::inner_product(x.begin(), x.end(), x.begin(), 0.0);
    const double yy = std::inner_product(y.begin(), y.end(), y.begin(), 0.0);
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

}  // namespace

std::vector<double> OnsetStrength(const std::vector<int16_t>& pcm)
{
    const std::vector<float> mono = Mono(pcm);
    std::vector<double> flux;
    std::vector<double> previous;
    for (size_t first = 0; first + OnsetFft <= mono.size(); first += OnsetHop) {
        // Energy per octave band, so that a note changing pitch within its band (arpeggio,
        // vibrato, slides) is not taken for a new note.
        const std::vector<double> magnitude = MagnitudeSpectrum(mono, first, OnsetFft);
        std::vector<double> bands;
        // Bands cover bins 1, 2-3, 4-7 and so on; bin 0, the constant offset, is left out. The
        // logarithm makes a rise count roughly by ratio: doubling a strong band adds about 0.69.
        for (size_t low = 1; low < magnitude.size(); low *= 2) {
            double energy = 0.0;
            for (size_t k = low; k < std::min(2 * low, magnitude.size()); ++k)
                energy += magnitude[k] * magnitude[k];
            bands.push_back(std::log1p(1000.0 * energy));
        }
        double rise = 0.0;
        // Falls count as 0, so a decaying note cannot hide a new one in another band: changes of
        // +2 and -3 give 2. The first hop has no predecessor and gets 0.
        for (size_t k = 0; k < previous.size(); ++k)
            rise += std::max(0.0, bands[k] - previous[k]);
        flux.push_back(rise);
        previous = std::move(bands);
    }
    return flux;
}

double OnsetHopSeconds(int rate)
{
    return double(OnsetHop) / rate;
}

std::vector<double> OnsetTimes(const std::vector<double>& flux, int rate)
{
    const double overall = flux.empty() ? 0.0 : std::accumulate(flux.begin(), flux.end(), 0.0) / double(flux.size());
    std::vector<double> onsets;
    const int count = int(flux.size());
    for (int t = 0; t < count; ++t) {
        bool top = flux[size_t(t)] > 0.0;
        double sum = 0.0;
        int n = 0;
        // The range is cut at both ends of the song and n counts the hops really summed, so the
        // average is not pulled down there.
        for (int u = std::max(0, t - AverageRadius); u <= std::min(count - 1, t + AverageRadius); ++u) {
            if (std::abs(u - t) <= PeakRadius && flux[size_t(u)] > flux[size_t(t)])
                top = false;
            sum += flux[size_t(u)];
            ++n;
        }
        // With a local average of 1.0 and an overall mean of 2.0, the flux must exceed 1.6. At
        // 44100 Hz a peak at hop 10 is reported at (2560 + 512) / 44100 = 0.070 s.
        if (top && flux[size_t(t)] > sum / n + OnsetDelta * overall)
            // The flux of a hop measures the change towards the window that starts there;
            // the note starts about in the middle of that window.
            onsets.push_back((double(t) * OnsetHop + OnsetFft / 2.0) / rate);
    }
    return onsets;
}

StrengthCorrelation CorrelateOnsetStrength(const std::vector<double>& ours, const std::vector<double>& theirs,
                                           int maxLagHops)
{
    const long count = long(std::min(ours.size(), theirs.size()));
    StrengthCorrelation best;
    // Below any real correlation, so the first usable lag replaces it; it remains when no lag
    // leaves two pairs.
    best.correlation = -2.0;
    for (int lag = -maxLagHops; lag <= maxLagHops; ++lag) {
        // Pearson correlation of ours[t] with theirs[t + lag] where both exist.
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        long n = 0;
        // Starts where t + lag reaches 0: a lag of -3 starts at t = 3.
        for (long t = std::max(0L, -long(lag)); t < count && t + lag < count; ++t) {
            const double a = ours[size_t(t)], b = theirs[size_t(t + lag)];
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
            ++n;
        }
        if (n < 2)
            continue;
        const double cov = sab - sa * sb / double(n);
        const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
        // The sums are not divided by n, as that factor cancels in the ratio. A constant curve has
        // no variance and counts as uncorrelated.
        const double r = va > 0.0 && vb > 0.0 ? cov / std::sqrt(va * vb) : 0.0;
        if (r > best.correlation) {
            best.correlation = r;
            best.lagHops = lag;
        }
    }
    return best;
}

// One walk through both lists, which must be in ascending order, as OnsetTimes returns them. Each
// onset of theirs is paired at most once: at a tolerance of 0.02, ours at 1.000 and 1.010 against
// theirs at 1.005 make one pair.
OnsetComparison CompareOnsets(const std::vector<double>& ours, const std::vector<double>& theirs,
                              double toleranceSeconds)
{
    OnsetComparison result;
    result.ours = ours.size();
    result.theirs = theirs.size();
    std::vector<double> offsets;
    size_t j = 0;
    for (double t : ours) {
        while (j < theirs.size() && theirs[j] < t - toleranceSeconds)
            ++j;
        if (j < theirs.size() && std::fabs(theirs[j] - t) <= toleranceSeconds) {
            offsets.push_back((theirs[j] - t) * 1000.0);
            ++j;
        }
    }
    result.matched = offsets.size();
    result.medianOffsetMs = Median(offsets);
    return result;
}

std::vector<BalanceSegment> CompareBalance(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs,
                                           int rate, double segmentSeconds)
{
    const size_t frames = std::min(ours.size(), theirs.size()) / 2;
    const size_t segment = size_t(segmentSeconds * rate);
    std::vector<BalanceSegment> segments;
    // A shorter last segment counts only when more than half remains: with segments of 100 frames,
    // 260 frames keep a last one of 60, but 240 drop the final 40. The segment must be at least
    // one frame long, or the loop would not advance.
    for (size_t first = 0; first + segment / 2 < frames; first += segment) {
        const size_t last = std::min(frames, first + segment);
        double sums[2][2] = {};  // render, side
        for (size_t f = first; f < last; ++f)
            for (int side = 0; side < 2; ++side) {
                sums[0][side] += double(ours[2 * f + size_t(side)]) * ours[2 * f + size_t(side)];
                sums[1][side] += double(theirs[2 * f + size_t(side)]) * theirs[2 * f + size_t(side)];
            }
        const double n = double(last - first);
        BalanceSegment s;
        s.startSeconds = double(first) / rate;
        // Full scale cancels in the difference, so it is not divided out here as it is for the
        // levels below. Twice the RMS on the left gives about +6 dB.
        s.oursLeftMinusRightDb = Db(std::sqrt(sums[0][0] / n)) - Db(std::sqrt(sums[0][1] / n));
        s.theirsLeftMinusRightDb = Db(std::sqrt(sums[1][0] / n)) - Db(std::sqrt(sums[1][1] / n));
        s.oursRmsDb = Db(std::sqrt((sums[0][0] + sums[0][1]) / (2.0 * n)) / FullScale);
        s.theirsRmsDb = Db(std::sqrt((sums[1][0] + sums[1][1]) / (2.0 * n)) / FullScale);
        segments.push_back(s);
    }
    return segments;
}

PitchComparison ComparePitch(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs, int rate)
{
    const std::vector<float> a = Mono(ours), b = Mono(theirs);
    const size_t frames = std::min(a.size(), b.size());
    PitchComparison result;
    std::vector<double> cents;
    double similarity = 0.0;
    size_t within = 0;
    for (size_t first = 0; first + PitchFft <= frames; first += PitchFft) {
        const WindowPitch x = AnalyseWindow(a, first, rate), y = AnalyseWindow(b, first, rate);
        if (!x.sounding || !y.sounding)
            continue;
        // Octaves are not folded: a peak one octave off counts as 1200 cents, while 443 Hz against
        // 440 Hz is about 12.
        const double c = std::fabs(1200.0 * std::log2(y.peakHz / x.peakHz));
        cents.push_back(c);
        within += c <= 25.0;
        similarity += Cosine(x.chroma, y.chroma);
    }
    result.windows = cents.size();
    // With no window sounding in both renders the similarity stays 0, which song_compare's minimum
    // rejects.
    if (!cents.empty()) {
        result.medianCents = Median(cents);
        result.shareWithin25Cents = double(within) / double(cents.size());
        result.chromaSimilarity = similarity / double(cents.size());
    }
    return result;
}
