// White noise for the drum samples: xorshift32, so the song's bytes are the same on every
// platform and library.
#pragma once
#include <cstdint>

class CNoise {
public:
    explicit CNoise(uint32_t seed) : state(seed ? seed : 1u) { }

    // Uniform in [-1, 1).
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(int32_t(state)) / 2147483648.0;
    }

private:
    uint32_t state;
};
