// The song as a tracker shows it: the pattern grids, the order list and the tempo.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScorePattern {
    std::string name;
    std::string rows;  // in the notation of PatternText.h
};

struct Score {
    std::string title;
    int channels;
    int speed;  // ticks per row
    int bpm;
    std::vector<ScorePattern> patterns;  // numbered from 0 in this order
    std::vector<uint8_t> orders;
    int restart;  // order index that play returns to after the last one
};

const Score& SongScore();
