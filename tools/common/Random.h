// The one random source of the generated files: xorshift32, the same numbers on every
// platform and library, so that the logo, the built-in song and the benchmark songs never
// change unless their code does.
#pragma once
#include <cstdint>

class CRandom {
public:
    explicit CRandom(uint32_t seed) : state(seed ? seed : 1u) { }  // a zero state would stay zero

    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // 0 .. limit - 1 (limit > 0).
    uint32_t Below(uint32_t limit) { return Next() % limit; }

    // Uniform in [-1, 1): white noise.
    double Signed() { return double(int32_t(Next())) / 2147483648.0; }

private:
    uint32_t state;
};
