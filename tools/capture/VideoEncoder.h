// The ffmpeg process that turns the capture's raw frames and its sound track into one video.
#pragma once
#include <cstdio>
#include <string>

// The ffmpeg program: $QUILLARION_FFMPEG when set (tests put a stand-in there), else ffmpeg.
std::string FfmpegProgram();

// True when that program starts and answers -version.
bool FfmpegRuns();

// The shell command that reads width x height RGB frames (rgb24, top row first) at fps from
// its standard input, adds the sound track and writes the video: H.264 and AAC for .mp4,
// .mov and .mkv, VP9 and Opus for .webm.
std::string VideoEncoderCommand(const std::string& video, unsigned fps, unsigned width, unsigned height,
                                const std::string& soundTrack);

// Starts the encoder with the frames going to the returned pipe (close it with pclose);
// null when it cannot be started. A write to an encoder that has gone away then fails
// instead of ending this process.
FILE* OpenVideoEncoder(const std::string& video, unsigned fps, unsigned width, unsigned height,
                       const std::string& soundTrack);
