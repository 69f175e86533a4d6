#pragma once
// Textures as CPU pixel buffers (8 bits per channel in memory; formats with fewer bits are
// quantised when drawn into, so what is read back is what the format keeps).
//   Texture2D: pixels set and read by the program; Apply uploads them, and drawing samples the
//   uploaded copy. ReadPixels copies from the active render target (the screen when none).
//   RenderTexture: a target cameras and blits draw into, with an optional depth buffer; the
//   temporary pool hands released textures of the same description out again.
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

enum class TextureFormat { Alpha8 = 1, ARGB4444 = 2, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7, RGBA4444 = 13, BGRA32 = 14 };
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Shadowmap = 3, RGB565 = 4, ARGB4444 = 5, ARGB1555 = 6, Default = 7 };
enum class RenderTextureReadWrite { Default = 0, Linear = 1, sRGB = 2 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

// Where a texture coordinate falls along one axis of a texture of `size` texels: the texels a
// sample blends and the second one's weight out of 4096 (nearest: one texel, weight 0).
struct TexelAxis {
    int first = 0, second = 0;
    int weight = 0;
    static TexelAxis At(float t, int size, TextureWrapMode wrap, bool bilinear);
};

class Texture : public Object {
public:
    int width() const { return m_width; }
    int height() const { return m_height; }
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int anisoLevel = 1;
    float mipMapBias = 0;
    virtual int mipmapCount() const { return 1; }

    // What drawing sees: colour at texture coordinates, with this texture's filter and wrap.
    Color Sample(glm::vec2 uv) const;
    Color32 SampleNearest32(glm::vec2 uv) const;
    // Sample in 8-bit channels, as the rasteriser draws it (white without pixels).
    Color32 Sample32(glm::vec2 uv) const;
    // The texels of two axis places (TexelAxis::At), blended in integers.
    static Color32 Blend32(const Color32* pixels, int width, const TexelAxis& x, const TexelAxis& y) {
        const Color32* r0 = pixels + size_t(y.first) * size_t(width);
        const Color32* r1 = pixels + size_t(y.second) * size_t(width);
        auto mix = [](uint32_t a, uint32_t b, uint32_t w) { return a * (4096 - w) + b * w; };
        auto channel = [&](uint8_t Color32::*c) {
            uint32_t top = mix(r0[x.first].*c, r0[x.second].*c, uint32_t(x.weight));
            uint32_t bottom = mix(r1[x.first].*c, r1[x.second].*c, uint32_t(x.weight));
            return uint8_t((mix(top, bottom, uint32_t(y.weight)) + (1u << 23)) >> 24);
        };
        return {channel(&Color32::r), channel(&Color32::g), channel(&Color32::b), channel(&Color32::a)};
    }
    // Grows whenever what drawing reads of this texture changes (unique across textures).
    uint64_t contentVersion() const { return m_version.value; }
    // The pixels drawing reads (row 0 at the bottom).
    virtual const Color32* drawPixels() const { return m_pixels.data(); }

protected:
    Texture() = default;
    Texture(const Texture& other) = default;
    void ContentChanged() { m_version = Version(); }
    int m_width = 0;
    int m_height = 0;
    std::vector<Color32> m_pixels;

private:
    // A fresh number for every change and every copy (main thread).
    struct Version {
        static inline uint64_t s_last = 0;
        uint64_t value = ++s_last;
        Version() = default;
        Version(const Version&) : Version() {}
        Version& operator=(const Version&) {
            value = ++s_last;
            return *this;
        }
    };
    Version m_version;
};

class Texture2D : public Texture {
public:
    Texture2D() : Texture2D(2, 2) {}
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true, bool linear = false);

    TextureFormat format() const { return m_format; }
    int mipmapCount() const override;
    bool isReadable = true;

    Color GetPixel(int x, int y) const;
    Color GetPixelBilinear(float u, float v) const { return SampleCpu(glm::vec2(u, v)); }
    void SetPixel(int x, int y, const Color& c);
    std::vector<Color> GetPixels() const;
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    void SetPixels(std::span<const Color> colors);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors);
    const std::vector<Color32>& GetPixels32() const { return m_pixels; }
    void SetPixels32(std::span<const Color32> colors);
    // Copies a rectangle of the active render target (the screen when none) to (destX, destY).
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);
    // Makes set pixels visible to drawing.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // New size and format; the pixels are undefined (cleared) until set.
    bool Resize(int width, int height);
    bool Resize(int width, int height, TextureFormat format, bool hasMipMap);
    std::vector<uint8_t> EncodeToPNG() const;
    // Replaces size and pixels with a PNG image's; false (logged) when it is not one.
    bool LoadImage(std::span<const uint8_t> png);

    const Color32* drawPixels() const override { return m_uploaded.empty() ? m_pixels.data() : m_uploaded.data(); }

private:
    void Touch();  // before a change: keep what drawing sees until Apply
    Color32 Stored(const Color& c) const;
    Color SampleCpu(glm::vec2 uv) const;
    TextureFormat m_format = TextureFormat::RGBA32;
    bool m_mipChain = true;
    std::vector<Color32> m_uploaded;  // the applied pixels while unapplied changes exist
};

// A colour buffer with an optional depth buffer, the target of cameras and blits.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default,
                  RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);
    ~RenderTexture() override;

    // Size and format can change only while the texture is not created.
    void SetWidth(int w);
    void SetHeight(int h);
    int depth() const { return m_depthBits; }
    void SetDepth(int bits);
    RenderTextureFormat format() const { return m_format; }
    void SetFormat(RenderTextureFormat f);
    RenderTextureReadWrite readWrite() const { return m_readWrite; }
    bool sRGB() const { return m_readWrite == RenderTextureReadWrite::sRGB; }
    int antiAliasing() const { return m_antiAliasing; }
    void SetAntiAliasing(int samples);
    bool useMipMap = false;
    bool autoGenerateMips = true;
    bool isPowerOfTwo = false;
    int mipmapCount() const override { return useMipMap ? 1 + int(std::log2(float(std::max(m_width, m_height)))) : 1; }

    // Allocates the buffers (done on first use as well); true when created.
    bool Create();
    bool IsCreated() const { return m_created; }
    // Frees the buffers; the object stays and is created again when drawn into.
    void Release();
    // The contents need not be kept (the next draw overwrites them).
    void DiscardContents() {}
    // Bits of one pixel in this format (ARGB32 and Default 32, the 16-bit formats 16).
    int bitsPerPixel() const;

    // Drawing access (creates the buffers when needed): the pixels count as changed.
    Color32* colorBuffer();
    // The pixels to read, unchanged.
    const Color32* readBuffer();
    float* depthBuffer();  // none without depth bits
    const float* readDepth() const { return m_depth.empty() ? nullptr : m_depth.data(); }
    void Clear(bool clearDepth, bool clearColor, const Color& color, float depthValue = 1.0f);
    // Keeps only what the format stores (after drawing into it).
    void Quantize();

    // The active target (none: the screen).
    static RenderTexture* active();
    static void SetActive(RenderTexture* rt);
    // The temporary pool.
    static RenderTexture* GetTemporary(int width, int height, int depthBuffer = 0,
                                       RenderTextureFormat format = RenderTextureFormat::Default,
                                       RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default, int antiAliasing = 1);
    static void ReleaseTemporary(RenderTexture* rt);

private:
    Color32 QuantizedForFormat(Color32 c) const;  // what the format keeps of a colour
    friend class RenderTexturePool;
    void RequireNotCreated(const char* what) const;
    int m_depthBits;
    RenderTextureFormat m_format;
    RenderTextureReadWrite m_readWrite;
    int m_antiAliasing = 1;
    bool m_created = false;
    std::vector<float> m_depth;
};

// The world's render-texture state: the active target and the temporary pool. Released
// temporaries are reused by a request of the same description and freed after some frames.
class RenderTexturePool : public WorldService {
public:
    static constexpr unsigned kKeepFrames = 15;
    RenderTexturePool();
    ~RenderTexturePool() override;
    static RenderTexturePool& Get() { return World::Current().Service<RenderTexturePool>(); }

    RenderTexture* Acquire(int width, int height, int depth, RenderTextureFormat format, RenderTextureReadWrite rw, int aa);
    void ReleaseToPool(RenderTexture* rt);
    size_t freeCount() const;
    size_t usedCount() const;
    void Sweep();  // frees textures released long enough ago
    bool DestroyOwned(Object* object) override {
        return std::erase_if(m_entries, [&](const Entry& e) { return e.texture.get() == object; }) > 0;
    }

    Ref<RenderTexture> active;

private:
    struct Entry {
        std::unique_ptr<RenderTexture> texture;
        bool inUse = true;
        unsigned releasedFrame = 0;
    };
    std::vector<Entry> m_entries;
};

}  // namespace engine
