#pragma once
// PNG files (libspng behind two calls). Pixels are rows from the bottom, as textures hold them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/types.h"

namespace engine {

struct PngImage {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<Color32> pixels;  // bottom row first
};

// A PNG file of the pixels, 8-bit RGB or RGBA; empty (logged) on failure.
std::vector<uint8_t> EncodePng(int width, int height, const Color32* bottomUpPixels, bool withAlpha);
// The image of a PNG file; false with the decoder's error text when it is not one.
bool DecodePng(std::span<const uint8_t> bytes, PngImage& out, std::string* error = nullptr);

}  // namespace engine
