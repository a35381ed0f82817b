// Reads the frame just drawn out of the back buffer, for the capture tool and the tests.
#pragma once
#include <cstdint>
#include <vector>

// RGB bytes of the width x height back buffer, top row first (as on screen).
std::vector<uint8_t> ReadFrame(int width, int height);
