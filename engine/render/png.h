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

// A PNG file of the pixels, 8-bit RGB or RGBA; empty (logged) on failure. Fast: compression
// level 1 and the "up" filter on every row (screen captures), instead of the library's defaults.
enum class PngEncoding { Compact, Fast };
std::vector<uint8_t> EncodePng(int width, int height, const Color32* bottomUpPixels, bool withAlpha,
                               PngEncoding encoding = PngEncoding::Compact);
// The image of a PNG file; false with the decoder's error text when it is not one.
bool DecodePng(std::span<const uint8_t> bytes, PngImage& out, std::string* error = nullptr);

}  // namespace engine
