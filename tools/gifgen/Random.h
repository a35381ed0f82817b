#pragma once

#include <cstdint>

// xorshift32: the same numbers on every platform and library, so generated
// pictures never change unless their code does.
class CRandom {
public:
    explicit CRandom(uint32_t seed) : state(seed ? seed : 1u) { }

    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // 0 .. limit - 1 (limit > 0).
    uint32_t Below(uint32_t limit) { return Next() % limit; }

private:
    uint32_t state;
};
