// What the command-line tools share about their arguments and outputs.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>

// The RIFF sizes are 32-bit, so a WAV file stays below 4 GiB; 4 KiB of that is left for the
// header and its chunks. Frames are 16-bit stereo.
constexpr int64_t MaxWavDataBytes = (int64_t(1) << 32) - 4096;
constexpr int64_t WavBytesPerFrame = 4;
constexpr int64_t MaxWavFrames = MaxWavDataBytes / WavBytesPerFrame;

// Accepts a number of seconds above 0 and at most max (so no negative, infinite or NaN
// length), with a message that names the range.
inline CLI::Validator SecondsUpTo(double max)
{
    return CLI::Validator(
        [max](const std::string& text) {
            const double value = std::strtod(text.c_str(), nullptr);
            if (value > 0.0 && value <= max)
                return std::string();
            return "must be a number of seconds above 0 and at most " + std::to_string(int64_t(max)) + ", not " + text;
        },
        "SECONDS");
}

// Parses the command line. False when the tool is to stop at once with exitCode: 0 after
// --help, 1 after a clear message about the arguments.
inline bool ParseCommandLine(CLI::App& app, int argc, char** argv, int& exitCode)
{
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::ParseError& error) {
        exitCode = app.exit(error) == 0 ? 0 : 1;
        return false;
    }
}
