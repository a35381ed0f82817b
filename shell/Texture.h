// Owner of one OpenGL texture name: RGB, square, level 0 only.
#pragma once
#include <cstdint>

class CTexture {
public:
    // Uploads edge x edge RGB texels (rows bottom first, tightly packed) unless pixels is null.
    // The texture stays bound; the caller keeps the pixels.
    CTexture(const uint8_t* pixels, int edge);

    // Deletes the texture name; call while the context is current, before freeing the object.
    void Release();
    uint32_t GetName() const { return name; }

private:
    uint32_t name;
};
