/*
 * Packs bottom-up Color32 pixels into PNG bytes in memory and unpacks such bytes again, both
 * through libspng. Each direction reverses the row order once. A call makes its own context and
 * owns it through a unique_ptr, so early returns free it too. Encoding reports failure with a log
 * line and an empty vector, decoding with false and an optional error text.
 */
#include "engine/render/png.h"

#include <spng.h>

#include <memory>

#include "engine/log.h"

namespace engine {

namespace {
struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;
}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const Color32* pixels, bool withAlpha, PngEncoding encoding) {
    if (width <= 0 || height <= 0) {
        Log::Error("[PNG] cannot encode an empty image");
        return {};
    }
    size_t channels = withAlpha ? 4 : 3;
    // Rows are packed with no padding: a 3 x 2 image without alpha takes 18 bytes.
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * channels);
    for (int y = 0; y < height; ++y) {
        const Color32* src = pixels + size_t(height - 1 - y) * size_t(width);  // PNG rows run top down
        uint8_t* dst = rows.data() + size_t(y) * size_t(width) * channels;
        for (int x = 0; x < width; ++x) {
            *dst++ = src[x].r;
            *dst++ = src[x].g;
            *dst++ = src[x].b;
            if (withAlpha) *dst++ = src[x].a;
        }
    }
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    // Set before encoding starts; it makes the library collect the file in memory, which
    // spng_get_png_buffer hands over below.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (encoding == PngEncoding::Fast) {
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    }
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(width);
    ihdr.height = uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = withAlpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx.get(), &ihdr);
    // SPNG_FMT_PNG says the input already has the header's own layout, so the channels packed
    // above must agree with color_type. Finalizing writes the closing chunk.
    int err = spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err) {
        Log::Error(std::string("[PNG] encode failed: ") + spng_strerror(err));
        return {};
    }
    size_t size = 0;
    // Ownership of the buffer passes to the caller here, so it is copied into the vector and then
    // freed by hand.
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &err);
    if (!buffer) {
        Log::Error(std::string("[PNG] encode failed: ") + spng_strerror(err));
        return {};
    }
    std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    free(buffer);
    return out;
}

bool DecodePng(std::span<const uint8_t> bytes, PngImage& out, std::string* error) {
    auto fail = [&](int err) {
        if (error) *error = spng_strerror(err);
        return false;
    };
    Context ctx(spng_ctx_new(0));
    // Bundled images are small; refuse absurd sizes before allocating.
    spng_set_image_limits(ctx.get(), 16384, 16384);
    if (int err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return fail(err);
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return fail(err);
    size_t size = 0;
    if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return fail(err);
    std::vector<uint8_t> rgba(size);
    if (int err = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) return fail(err);
    // `out` is written from here on, after the last step that can report an error, so a failed
    // decode leaves it as it was.
    out.width = int(ihdr.width);
    out.height = int(ihdr.height);
    out.hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        // With height 3, output row 0 comes from decoded row 2.
        const uint8_t* src = rgba.data() + size_t(out.height - 1 - y) * size_t(out.width) * 4;
        Color32* dst = out.pixels.data() + size_t(y) * size_t(out.width);
        for (int x = 0; x < out.width; ++x, src += 4) dst[x] = {src[0], src[1], src[2], src[3]};
    }
    return true;
}

}  // namespace engine
