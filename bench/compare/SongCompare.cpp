// song_compare: renders one pass of a song (the built-in song unless a file is given)
// through our player and the same length through libxmp, and prints how alike they
// sound: note onsets, left/right balance and overall level, pitch. Exits 1 when a
// measure is outside its limit.
//   song_compare [SONG.xm] [--segment SECONDS]
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "assets/Assets.h"
#include "bench/compare/Renders.h"
#include "bench/compare/SoundCompare.h"
#include "tools/common/FileBytes.h"

namespace {

constexpr double MaxPassSeconds = 600.0;
constexpr double OnsetToleranceSeconds = 0.020;
// Limits for "alike".
constexpr double MaxLagSeconds = 0.1;  // searched for the best agreement of onset strength
constexpr double MinStrengthCorrelation = 0.9;
constexpr double MaxOnsetLagMs = 6.0;  // one hop
// Picked onsets include weak ones between rows (ticks of arpeggios and envelopes) that one
// player shows and the other just misses; the strength above is the stricter measure.
constexpr double MinMatchedOnsets = 0.85;  // of the larger onset count
constexpr double MaxBalanceDifferenceDb = 1.0;
constexpr double MaxMedianCents = 10.0;
constexpr double MinChromaSimilarity = 0.90;

const char* Verdict(bool ok)
{
    return ok ? "ok" : "DIFFERS";
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Compares our render of an XM song with libxmp's: onsets, balance, pitch."};
    std::string path;
    double segmentSeconds = 7.68;  // one pattern of the built-in song
    app.add_option("song", path, "XM file (default: the built-in song)");
    app.add_option("--segment", segmentSeconds, "length of the stretches the balance is measured over")
        ->check(CLI::Range(0.1, 600.0));
    CLI11_PARSE(app, argc, argv);

    std::vector<uint8_t> song;
    if (path.empty()) {
        song.assign(SongModule().data, SongModule().data + SongModule().size);
        path = "built-in song";
    } else {
        if (!ReadFileBytes(path, song, "song_compare"))
            return 2;
    }
    const OurRender ours = RenderOursOnePass(song, MaxPassSeconds);
    if (ours.pcm.empty()) {
        std::fprintf(stderr, "song_compare: %s does not play in our player\n", path.c_str());
        return 2;
    }
    const int64_t frames = int64_t(ours.pcm.size() / 2);
    const std::vector<int16_t> theirs = RenderLibxmp(song, frames);
    if (theirs.empty()) {
        std::fprintf(stderr, "song_compare: %s does not play in libxmp\n", path.c_str());
        return 2;
    }
    std::printf("%s: %s %.2f s, the same length from libxmp (linear interpolation, full separation)\n", path.c_str(),
                ours.complete ? "one pass," : "no repeat within", double(frames) / CompareRate);

    const std::vector<double> oursStrength = OnsetStrength(ours.pcm), theirsStrength = OnsetStrength(theirs);
    const double hopMs = 1000.0 * OnsetHopSeconds(CompareRate);
    const StrengthCorrelation strength
        = CorrelateOnsetStrength(oursStrength, theirsStrength, int(MaxLagSeconds * 1000.0 / hopMs));
    const OnsetComparison onsets = CompareOnsets(OnsetTimes(oursStrength, CompareRate),
                                                 OnsetTimes(theirsStrength, CompareRate), OnsetToleranceSeconds);
    const double matchedShare
        = double(onsets.matched) / double(std::max<size_t>(1, std::max(onsets.ours, onsets.theirs)));
    const bool onsetsOk = strength.correlation >= MinStrengthCorrelation
                          && std::fabs(strength.lagHops * hopMs) <= MaxOnsetLagMs && matchedShare >= MinMatchedOnsets;
    std::printf("\nonsets: strength alike at lag %+.1f ms (correlation %.3f); picked onsets ours %zu, libxmp %zu, "
                "%zu within %.0f ms (%.1f %%), median offset %+.1f ms  %s\n",
                strength.lagHops * hopMs, strength.correlation, onsets.ours, onsets.theirs, onsets.matched,
                OnsetToleranceSeconds * 1000.0, 100.0 * matchedShare, onsets.medianOffsetMs, Verdict(onsetsOk));

    const std::vector<BalanceSegment> balance = CompareBalance(ours.pcm, theirs, CompareRate, segmentSeconds);
    std::printf("\nbalance, left minus right (dB), and level (dBFS RMS), per %.2f s:\n", segmentSeconds);
    std::printf("  %8s  %8s %8s %6s   %8s %8s\n", "start s", "ours", "libxmp", "diff", "ours", "libxmp");
    double worstBalance = 0.0, worstMirrored = 0.0;
    for (const BalanceSegment& s : balance) {
        const double diff = s.theirsLeftMinusRightDb - s.oursLeftMinusRightDb;
        worstBalance = std::max(worstBalance, std::fabs(diff));
        worstMirrored = std::max(worstMirrored, std::fabs(s.theirsLeftMinusRightDb + s.oursLeftMinusRightDb));
        std::printf("  %8.2f  %+8.2f %+8.2f %+6.2f   %8.2f %8.2f\n", s.startSeconds, s.oursLeftMinusRightDb,
                    s.theirsLeftMinusRightDb, diff, s.oursRmsDb, s.theirsRmsDb);
    }
    const bool balanceOk = worstBalance <= MaxBalanceDifferenceDb;
    std::printf("  largest balance difference %.2f dB  %s\n", worstBalance, Verdict(balanceOk));
    // A mixer that puts left on the right shows here as a match once the sides are swapped.
    std::printf("  (with our left and right swapped: %.2f dB)\n", worstMirrored);

    const PitchComparison pitch = ComparePitch(ours.pcm, theirs, CompareRate);
    const bool pitchOk = pitch.medianCents <= MaxMedianCents && pitch.chromaSimilarity >= MinChromaSimilarity;
    std::printf("\npitch: %zu windows; strongest peak off by %.1f cents (median), %.1f %% within 25 cents; "
                "pitch-class similarity %.3f  %s\n",
                pitch.windows, pitch.medianCents, 100.0 * pitch.shareWithin25Cents, pitch.chromaSimilarity,
                Verdict(pitchOk));
    return onsetsOk && balanceOk && pitchOk ? 0 : 1;
}
