#pragma once

#include <cstdint>
#include <vector>

// DEFLATE as the tools make it for what the programs carry: Zopfli's, which searches far
// longer than zlib for smaller streams (about a tenth smaller here), since every byte of them
// is in the Windows exe. Raw, or in a zlib container (as PNG's image data is).
enum class DeflateFormat { Raw, Zlib };
std::vector<uint8_t> DeflateSmallest(const std::vector<uint8_t>& bytes, DeflateFormat format);
