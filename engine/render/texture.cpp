/*
 * Holds texture pixels on the CPU, samples them, and manages render targets and a pool of
 * temporary ones. Texture2D edits go to m_pixels after Touch() has saved the earlier state in
 * m_uploaded; Apply() drops that snapshot and reports the change. Colours written through the
 * pixel setters pass through Stored(), which cuts them to what the format can hold. RenderTexture
 * allocates its buffers on first access, and its size and format are fixed until Release().
 * RenderTexturePool lends such textures out by exact description and sweeps away those left idle.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/render/fill.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"

namespace engine {

namespace {

// Keeps the top bits of each channel, expanded back to 8 bits; 0 bits of alpha means opaque.
Color32 Quantized(Color32 c, int rb, int gb, int bb, int ab) {
    auto q = [](uint8_t v, int bits) -> uint8_t {
        if (bits >= 8) return v;
        int levels = (1 << bits) - 1;
        // Adding 127 rounds to the nearest level, and levels / 2 does the same on the way back.
        // For v = 100 at 4 bits: k = 1627 / 255 = 6, then 1537 / 15 = 102. At 1 bit the threshold
        // lies between 127 and 128.
        int k = (v * levels + 127) / 255;
        return uint8_t((k * 255 + levels / 2) / levels);
    };
    // Zero alpha bits must not reach q, where levels would be 0 and the division would fail.
    return {q(c.r, rb), q(c.g, gb), q(c.b, bb), ab == 0 ? uint8_t(255) : q(c.a, ab)};
}

// Brings a coordinate into 0..1. Repeat takes -0.25 to 0.75, Clamp takes it to 0 and MirrorOnce to
// 0.25.
float Wrap(float t, TextureWrapMode mode) {
    switch (mode) {
    case TextureWrapMode::Repeat: return t - std::floor(t);
    case TextureWrapMode::Clamp: return std::clamp(t, 0.0f, 1.0f);
    case TextureWrapMode::Mirror: {
        // Mirror has a period of 2, with the second half running backwards: 1.25 gives 0.75, and
        // -0.25 becomes 1.75 and then 0.25.
        float m = t - 2.0f * std::floor(t * 0.5f);
        return m > 1.0f ? 2.0f - m : m;
    }
    case TextureWrapMode::MirrorOnce: return std::clamp(std::fabs(t), 0.0f, 1.0f);
    }
    return t;
}

}  // namespace

// Works out one axis of a sample: two texel indices and the fraction towards the second, in
// 4096ths. The size must be at least 1. The callers here check that first.
TexelAxis TexelAxis::At(float t, int size, TextureWrapMode wrap, bool bilinear) {
    float wrapped = Wrap(t, wrap);
    auto place = [&](int i) {
        // The remainder of a negative number is negative in C++, so size is added before the
        // second remainder: -1 with size 4 gives 3.
        if (wrap == TextureWrapMode::Repeat) return ((i % size) + size) % size;
        return std::clamp(i, 0, size - 1);
    };
    if (!bilinear) {
        // A wrapped value of exactly 1 would land on index size, one past the end, hence the
        // clamp.
        int i = std::clamp(int(wrapped * float(size)), 0, size - 1);
        return {i, i, 0};
    }
    // Texel centres lie at half steps, hence the 0.5. With size 4, t = 0.5 gives f = 1.5, so
    // texels 1 and 2 at weight 2048. At t = 0, f is -0.5: Repeat blends texels 3 and 0, the other
    // modes use texel 0 twice.
    float f = wrapped * float(size) - 0.5f;
    float lower = std::floor(f);
    int i = int(lower);
    // The weight can round up to 4096 itself, so it ranges from 0 to 4096 inclusive.
    return {place(i), place(i + 1), int(std::lround((f - lower) * 4096.0f))};
}

namespace {

// The floating-point counterpart of TexelAxis::At for both axes at once: it mixes along x in two
// neighbouring rows, then between the rows. Neighbours past an edge wrap in Repeat and are clamped
// in the other modes.
Color BilinearAt(const Color32* px, int w, int h, glm::vec2 uv, TextureWrapMode wrap) {
    float fx = Wrap(uv.x, wrap) * float(w) - 0.5f, fy = Wrap(uv.y, wrap) * float(h) - 0.5f;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    auto at = [&](int x, int y) {
        if (wrap == TextureWrapMode::Repeat) {
            x = ((x % w) + w) % w;
            y = ((y % h) + h) % h;
        } else {
            x = std::clamp(x, 0, w - 1);
            y = std::clamp(y, 0, h - 1);
        }
        return px[size_t(y) * size_t(w) + size_t(x)].ToColor().vec();
    };
    glm::vec4 c = glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), tx), glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx), ty);
    return Color(c);
}

Color32 NearestAt(const Color32* px, int w, int h, glm::vec2 uv, TextureWrapMode wrap) {
    int x = std::clamp(int(Wrap(uv.x, wrap) * float(w)), 0, w - 1);
    int y = std::clamp(int(Wrap(uv.y, wrap) * float(h)), 0, h - 1);
    return px[size_t(y) * size_t(w) + size_t(x)];
}

}  // namespace

// ---- Texture ----

Color Texture::Sample(glm::vec2 uv) const {
    const Color32* px = drawPixels();
    // Without pixels the sample is white, which leaves a colour multiplied by it unchanged.
    if (!px || m_width <= 0 || m_height <= 0) return Color::white();
    if (filterMode == FilterMode::Point) return NearestAt(px, m_width, m_height, uv, wrapMode).ToColor();
    return BilinearAt(px, m_width, m_height, uv, wrapMode);
}

// Follows the same filter choice as Sample() but blends with the integer weights of TexelAxis; in
// Point mode both weights are 0.
Color32 Texture::Sample32(glm::vec2 uv) const {
    const Color32* px = drawPixels();
    if (!px || m_width <= 0 || m_height <= 0) return {255, 255, 255, 255};
    bool bilinear = filterMode != FilterMode::Point;
    return Blend32(px, m_width, TexelAxis::At(uv.x, m_width, wrapMode, bilinear), TexelAxis::At(uv.y, m_height, wrapMode, bilinear));
}

// Ignores filterMode but still follows wrapMode.
Color32 Texture::SampleNearest32(glm::vec2 uv) const {
    const Color32* px = drawPixels();
    if (!px || m_width <= 0 || m_height <= 0) return {255, 255, 255, 255};
    return NearestAt(px, m_width, m_height, uv, wrapMode);
}

// ---- Texture2D ----

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear) : m_format(format), m_mipChain(mipChain) {
    (void)linear;
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    // The initial fill goes through Stored(), so an RGB24 texture starts opaque. This relies on
    // m_format being set already by the initialiser list.
    m_pixels.assign(size_t(m_width) * size_t(m_height), Stored(Color::clear()));
}

int Texture2D::mipmapCount() const {
    // Counts the halvings down to one texel from the longer side: 256x64 gives 1 + 8 = 9. The
    // inner max keeps the logarithm defined for an empty texture.
    return m_mipChain ? 1 + int(std::log2(float(std::max(1, std::max(m_width, m_height))))) : 1;
}

// Gives the value a later read will see. Channels the format lacks become 255, reduced formats are
// rounded to their levels and expanded again, and the remaining formats keep 8 bits per channel.
Color32 Texture2D::Stored(const Color& c) const {
    Color32 v = Color32::From(c);
    switch (m_format) {
    case TextureFormat::RGB24: v.a = 255; break;
    case TextureFormat::Alpha8: v.r = v.g = v.b = 255; break;
    case TextureFormat::ARGB4444:
    case TextureFormat::RGBA4444: v = Quantized(v, 4, 4, 4, 4); break;
    case TextureFormat::RGB565: v = Quantized(v, 5, 6, 5, 0); break;
    default: break;
    }
    return v;
}

// Must run before the write, or the snapshot would already contain the edit. It copies at the
// first edit after an Apply(); later edits find m_uploaded filled and keep the older state.
void Texture2D::Touch() {
    if (m_uploaded.empty()) m_uploaded = m_pixels;
}

// Reads m_pixels, so edits show before Apply(). Repeat wraps the indices; the other modes,
// mirrored ones included, clamp them to the edge.
Color Texture2D::GetPixel(int x, int y) const {
    if (m_pixels.empty()) return Color::clear();
    if (wrapMode == TextureWrapMode::Repeat) {
        x = ((x % m_width) + m_width) % m_width;
        y = ((y % m_height) + m_height) % m_height;
    } else {
        x = std::clamp(x, 0, m_width - 1);
        y = std::clamp(y, 0, m_height - 1);
    }
    return m_pixels[size_t(y) * size_t(m_width) + size_t(x)].ToColor();
}

// Filters bilinearly whatever filterMode says, and reads m_pixels, so it sees edits that have not
// been applied.
Color Texture2D::SampleCpu(glm::vec2 uv) const {
    if (m_pixels.empty()) return Color::clear();
    return BilinearAt(m_pixels.data(), m_width, m_height, uv, wrapMode);
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    // Writes outside the texture are dropped without a log entry or a snapshot.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    Touch();
    m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = Stored(c);
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, m_width, m_height); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int bw, int bh) const {
    // The block must lie wholly inside; it is not clipped. A block of zero size passes and gives
    // an empty result without an error.
    if (x < 0 || y < 0 || bw < 0 || bh < 0 || x + bw > m_width || y + bh > m_height) {
        Log::Error("[Texture2D] GetPixels block is outside the texture");
        return {};
    }
    std::vector<Color> out;
    out.reserve(size_t(bw) * size_t(bh));
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) out.push_back(m_pixels[size_t(y + j) * size_t(m_width) + size_t(x + i)].ToColor());
    return out;
}

void Texture2D::SetPixels(std::span<const Color> colors) { SetPixels(0, 0, m_width, m_height, colors); }

void Texture2D::SetPixels(int x, int y, int bw, int bh, std::span<const Color> colors) {
    // Checked before Touch(), so a rejected call changes nothing. Surplus colours are allowed and
    // ignored.
    if (x < 0 || y < 0 || bw < 0 || bh < 0 || x + bw > m_width || y + bh > m_height || colors.size() < size_t(bw) * size_t(bh)) {
        Log::Error("[Texture2D] SetPixels: the block or the colour count does not fit the texture");
        return;
    }
    Touch();
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i)
            m_pixels[size_t(y + j) * size_t(m_width) + size_t(x + i)] = Stored(colors[size_t(j) * size_t(bw) + size_t(i)]);
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
    if (colors.size() < m_pixels.size()) {
        Log::Error("[Texture2D] SetPixels32: too few colours for the texture");
        return;
    }
    Touch();
    switch (m_format) {
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
    // Stored() leaves these formats unchanged, so the pixels can be copied without a round trip
    // through Color.
    case TextureFormat::BGRA32: std::copy(colors.begin(), colors.begin() + long(m_pixels.size()), m_pixels.begin()); break;
    default:
        for (size_t i = 0; i < m_pixels.size(); ++i) m_pixels[i] = Stored(colors[i].ToColor());
    }
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps) {
    (void)recalculateMipMaps;
    RenderTexture* target = RenderTexture::active();
    // With no active render texture, the screen is read.
    if (!target) target = &RenderPipeline::Get().screen();
    const Color32* src = target->readBuffer();
    int sw = target->width(), sh = target->height();
    int sx = int(std::floor(source.x)), sy = int(std::floor(source.y));
    int w = int(source.width), h = int(source.height);
    if (sx < 0 || sy < 0 || sx + w > sw || sy + h > sh) {
        Log::Error("[Texture2D] Trying to read pixels out of bounds");
        // Read what lies inside.
        int x0 = std::max(sx, 0), y0 = std::max(sy, 0);
        // The size is clipped while sx and sy still hold the old origin. Reading 10 wide from x =
        // -2 leaves w = 8 and moves destX by 2, so the pixels keep their place. A source wholly
        // outside gives a size of zero or less, and the loops do not run.
        w = std::min(sx + w, sw) - x0;
        h = std::min(sy + h, sh) - y0;
        destX += x0 - sx;
        destY += y0 - sy;
        sx = x0;
        sy = y0;
    }
    Touch();
    for (int j = 0; j < h; ++j) {
        int ty = destY + j;
        // The destination is clipped texel by texel, without an error.
        if (ty < 0 || ty >= m_height) continue;
        for (int i = 0; i < w; ++i) {
            int tx = destX + i;
            if (tx < 0 || tx >= m_width) continue;
            m_pixels[size_t(ty) * size_t(m_width) + size_t(tx)] = Stored(src[size_t(sy + j) * size_t(sw) + size_t(sx + i)].ToColor());
        }
    }
}

// Makes the edited pixels current by dropping the snapshot and its memory. makeNoLongerReadable
// just lowers the flag; m_pixels is kept.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    (void)updateMipmaps;
    ContentChanged();
    m_uploaded.clear();
    m_uploaded.shrink_to_fit();
    if (makeNoLongerReadable) isReadable = false;
}

bool Texture2D::Resize(int width, int height) { return Resize(width, height, m_format, m_mipChain); }

// Old contents are not carried over. A negative size is refused before anything changes.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool hasMipMap) {
    if (width < 0 || height < 0) return false;
    m_width = width;
    m_height = height;
    m_format = format;
    m_mipChain = hasMipMap;
    ContentChanged();
    m_uploaded.clear();
    // Follows the change of m_format, which Stored() reads.
    m_pixels.assign(size_t(width) * size_t(height), Stored(Color::clear()));
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    // Alpha is left out for the two formats whose stored alpha is 255 throughout. Edits not yet
    // applied are included.
    return EncodePng(m_width, m_height, m_pixels.data(), m_format != TextureFormat::RGB24 && m_format != TextureFormat::RGB565);
}

// On a decoding error the texture keeps its size, format and pixels. On success the image replaces
// all three and takes effect without an Apply().
bool Texture2D::LoadImage(std::span<const uint8_t> png) {
    PngImage image;
    std::string error;
    if (!DecodePng(png, image, &error)) {
        Log::Error("[Texture2D] LoadImage: not a PNG image (" + error + ")");
        return false;
    }
    m_width = image.width;
    m_height = image.height;
    m_format = image.hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
    m_pixels = std::move(image.pixels);
    m_uploaded.clear();
    ContentChanged();
    return true;
}

// ---- RenderTexture ----

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format, RenderTextureReadWrite readWrite)
    : m_depthBits(depth), m_format(format == RenderTextureFormat::Default ? RenderTextureFormat::ARGB32 : format), m_readWrite(readWrite) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    filterMode = FilterMode::Bilinear;
    wrapMode = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() = default;

// Just logs; each setter tests m_created itself before it changes a value.
void RenderTexture::RequireNotCreated(const char* what) const {
    if (m_created) Log::Error(std::string("[RenderTexture] setting ") + what + " of a created texture is not supported; release it first");
}

void RenderTexture::SetWidth(int w) {
    RequireNotCreated("width");
    if (!m_created) m_width = std::max(1, w);
}
void RenderTexture::SetHeight(int h) {
    RequireNotCreated("height");
    if (!m_created) m_height = std::max(1, h);
}
void RenderTexture::SetDepth(int bits) {
    RequireNotCreated("depth");
    if (!m_created) m_depthBits = bits;
}
void RenderTexture::SetFormat(RenderTextureFormat f) {
    RequireNotCreated("format");
    if (!m_created) m_format = f == RenderTextureFormat::Default ? RenderTextureFormat::ARGB32 : f;
}
void RenderTexture::SetAntiAliasing(int samples) {
    RequireNotCreated("antiAliasing");
    if (!m_created) m_antiAliasing = samples == 2 || samples == 4 || samples == 8 ? samples : 1;
}

int RenderTexture::bitsPerPixel() const {
    switch (m_format) {
    case RenderTextureFormat::RGB565:
    case RenderTextureFormat::ARGB4444:
    case RenderTextureFormat::ARGB1555: return 16;
    case RenderTextureFormat::ARGBHalf: return 64;
    default: return 32;
    }
}

// Does nothing when already created, so the buffer accessors can call it each time. Colour starts
// as transparent black. A depth request of any positive bit count gets one float per pixel,
// starting at 1.
bool RenderTexture::Create() {
    if (m_created) return true;
    m_pixels.assign(size_t(m_width) * size_t(m_height), Color32{0, 0, 0, 0});
    if (m_depthBits > 0) m_depth.assign(m_pixels.size(), 1.0f);
    m_created = true;
    return true;
}

// Size and format survive, and the setters work again. The next buffer access allocates anew with
// fresh contents; pointers taken earlier are no longer valid.
void RenderTexture::Release() {
    ContentChanged();
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_depth.clear();
    m_depth.shrink_to_fit();
    m_created = false;
}

// For writing: the change is reported when the pointer is handed out, not when pixels are stored.
// Use readBuffer() to look without reporting one.
Color32* RenderTexture::colorBuffer() {
    Create();
    ContentChanged();
    return m_pixels.data();
}

const Color32* RenderTexture::readBuffer() {
    Create();
    return m_pixels.data();
}

float* RenderTexture::depthBuffer() {
    Create();
    // Null when the texture was made without depth bits.
    return m_depth.empty() ? nullptr : m_depth.data();
}

void RenderTexture::Clear(bool clearDepth, bool clearColor, const Color& color, float depthValue) {
    Create();
    ContentChanged();
    // Every pixel gets one value: quantised once, it is what Quantize would leave.
    if (clearColor) FillSpan(m_pixels.data(), m_pixels.size(), QuantizedForFormat(Color32::From(color)));
    // Without a depth buffer the span has length 0 and nothing is written.
    if (clearDepth) FillSpan(m_depth.data(), m_depth.size(), depthValue);
}

Color32 RenderTexture::QuantizedForFormat(Color32 c) const {
    switch (m_format) {
    case RenderTextureFormat::RGB565: return Quantized(c, 5, 6, 5, 0);
    case RenderTextureFormat::ARGB4444: return Quantized(c, 4, 4, 4, 4);
    case RenderTextureFormat::ARGB1555: return Quantized(c, 5, 5, 5, 1);
    default: return c;
    }
}

void RenderTexture::Quantize() {
    // Formats that lose nothing return before the pixel loop. The cases must match those in
    // QuantizedForFormat, or a reduced format would be passed over here.
    switch (m_format) {
    case RenderTextureFormat::RGB565:
    case RenderTextureFormat::ARGB4444:
    case RenderTextureFormat::ARGB1555: break;
    default: return;
    }
    for (Color32& c : m_pixels) c = QuantizedForFormat(c);
}

RenderTexture* RenderTexture::active() { return RenderTexturePool::Get().active.get(); }
void RenderTexture::SetActive(RenderTexture* rt) { RenderTexturePool::Get().active = Ref<RenderTexture>(rt); }

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format,
                                           RenderTextureReadWrite readWrite, int antiAliasing) {
    return RenderTexturePool::Get().Acquire(width, height, depthBuffer, format, readWrite, antiAliasing);
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
    if (rt) RenderTexturePool::Get().ReleaseToPool(rt);
}

// ---- the pool ----

RenderTexturePool::RenderTexturePool() {
    World::Current().AddHook(FramePhase::Render, [this] { Sweep(); });
}

RenderTexturePool::~RenderTexturePool() = default;

RenderTexture* RenderTexturePool::Acquire(int w, int h, int depth, RenderTextureFormat format, RenderTextureReadWrite rw, int aa) {
    // The request is normalised as the RenderTexture constructor and SetAntiAliasing do it.
    // Otherwise a request with 3 samples would never equal the stored 1, and each such call would
    // add a texture.
    if (format == RenderTextureFormat::Default) format = RenderTextureFormat::ARGB32;
    if (aa != 2 && aa != 4 && aa != 8) aa = 1;
    w = std::max(1, w);
    h = std::max(1, h);
    for (auto& e : m_entries) {
        RenderTexture& t = *e.texture;
        if (!e.inUse && t.width() == w && t.height() == h && t.depth() == depth && t.format() == format && t.readWrite() == rw &&
            t.antiAliasing() == aa) {
            // A reused texture keeps what its last user drew, so a caller that needs a known start
            // has to clear it.
            e.inUse = true;
            return &t;
        }
    }
    auto rt = std::make_unique<RenderTexture>(w, h, depth, format, rw);
    // Has to come before the first buffer access, since a created texture refuses the setting.
    rt->SetAntiAliasing(aa);
    rt->SetName("TempBuffer " + std::to_string(m_entries.size() + 1) + " " + std::to_string(w) + "x" + std::to_string(h));
    m_entries.push_back({std::move(rt), true, 0});
    return m_entries.back().texture.get();
}

// Keeps the texture and its buffers for reuse. The caller must let go of the pointer, as Acquire()
// may lend the texture to someone else or Sweep() may destroy it.
void RenderTexturePool::ReleaseToPool(RenderTexture* rt) {
    for (auto& e : m_entries)
        if (e.texture.get() == rt) {
            if (!e.inUse) Log::Warning("[RenderTexture] a temporary texture was released twice: " + rt->name());
            e.inUse = false;
            // A second release warns and also restarts the idle time.
            e.releasedFrame = World::Current().frame();
            return;
        }
    Log::Error("[RenderTexture] ReleaseTemporary of a texture that is not temporary: " + rt->name());
}

size_t RenderTexturePool::freeCount() const {
    return size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.inUse; }));
}
size_t RenderTexturePool::usedCount() const { return m_entries.size() - freeCount(); }

void RenderTexturePool::Sweep() {
    unsigned now = World::Current().frame();
    // Textures in use stay however old they are. One released in frame 100 has a difference of 3
    // in frame 103 and goes if that exceeds kKeepFrames.
    std::erase_if(m_entries, [&](const Entry& e) { return !e.inUse && now - e.releasedFrame > kKeepFrames; });
}

}  // namespace engine
