#pragma once

#include <cstddef>
#include <cstdint>

// Unpacks a raw DEFLATE stream (RFC 1951: stored, fixed and dynamic Huffman blocks) into
// exactly outSize bytes. False when the stream is malformed, ends early, refers before the
// start of the output, or does not make exactly outSize bytes; nothing is read or written
// outside the two buffers either way.
bool Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
