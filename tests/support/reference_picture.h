#pragma once
// Pictures compared with reference PNG files kept in the tests. With CLIENT_UPDATE_REFERENCE
// set, the picture is written as the new reference instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/png.h"
#include "engine/render/texture.h"

namespace testing_support {

// Pixels of the texture that differ from the reference (relative to the source tree) by more
// than 2 in a colour channel; -1 when the reference was written instead.
inline int PixelsOffReference(engine::RenderTexture& picture, const std::string& relativePath) {
    std::string path = std::string(CLIENT_SOURCE_DIR) + "/" + relativePath;
    if (std::getenv("CLIENT_UPDATE_REFERENCE")) {
        std::vector<uint8_t> png = engine::EncodePng(picture.width(), picture.height(), picture.colorBuffer(), false);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::PngImage expected;
    if (!engine::DecodePng(bytes, expected) || expected.width != picture.width() || expected.height != picture.height()) {
        ADD_FAILURE() << "no reference picture of the same size at " << path;
        return picture.width() * picture.height();
    }
    int off = 0;
    const engine::Color32* got = picture.colorBuffer();
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        engine::Color32 a = expected.pixels[i], b = got[i];
        if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2) ++off;
    }
    return off;
}

}  // namespace testing_support
