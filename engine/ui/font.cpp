/*
 * Turns characters into packed glyph bitmaps and metrics through FreeType. A lookup in
 * GetCharacterInfo goes to the glyph cache first; on a miss Rasterize picks a face, sets its size,
 * renders the glyph and lets Pack copy it into a CPU-side atlas. The atlas reaches the texture
 * later, when texture() finds it dirty. Faces are shared between fonts and carry one current size,
 * so code here calls SetSize before it reads metrics or loads a glyph.
 */
#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace engine {

namespace {

// Side of the square atlas in pixels. The atlas buffer, the packing limits and the texture
// coordinates all derive from it, so they stay in step when it changes.
constexpr int kTextureSize = 1024;
const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Starts FreeType once, on first use, and keeps the handle for the life of the process, since
// faces depend on it. A failed start is remembered as null, which Open checks.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::Error("[Font] FreeType could not start");
        return l;
    }();
    return lib;
}

}  // namespace

// One FreeType face, shared by every font that lists its file. A colour bitmap face (the emoji
// font) has one fixed strike: its glyphs are loaded at that size and scaled to the one asked for.
class FontFace {
public:
    static std::shared_ptr<FontFace> Open(const std::string& path) {
        // Weak entries let a face close when its last font goes; a later Open of the same path
        // then reads the file again. A path that failed is also tried again.
        static std::map<std::string, std::weak_ptr<FontFace>> open;
        if (auto found = open[path].lock()) return found;
        FT_Face face = nullptr;
        if (!Library() || FT_New_Face(Library(), path.c_str(), 0, &face) != 0) {
            Log::Error("[Font] cannot read the font file " + path);
            return nullptr;
        }
        auto made = std::shared_ptr<FontFace>(new FontFace(face, path));
        open[path] = made;
        return made;
    }
    ~FontFace() { FT_Done_Face(m_face); }

    // FreeType reserves glyph index 0 for a missing character.
    bool Has(char32_t c) const { return FT_Get_Char_Index(m_face, FT_ULong(c)) != 0; }
    bool colorBitmaps() const { return m_strike > 0; }
    void SetSize(int size) {
        if (m_size == size) return;
        if (colorBitmaps()) {
            // The fixed strike is selected once, while no size has been set; later sizes change
            // just the scale factor.
            if (m_size == 0) FT_Select_Size(m_face, 0);
        } else {
            FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(size));
        }
        m_size = size;
    }
    // Pixels asked for per pixel loaded.
    double Scale(int size) const { return colorBitmaps() ? double(size) / double(m_strike) : 1.0; }
    FT_Face face() const { return m_face; }
    const std::string& path() const { return m_path; }

private:
    FontFace(FT_Face face, std::string path) : m_face(face), m_path(std::move(path)) {
        if (FT_HAS_COLOR(face) && !FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0)
            m_strike = std::max(1, int(face->available_sizes[0].y_ppem / 64));
    }
    FT_Face m_face;
    std::string m_path;
    int m_size = 0;
    int m_strike = 0;  // the colour strike's pixel size; 0 for an outline face
};

namespace {

// A colour bitmap (BGRA, premultiplied, rows top-down) scaled to w x h by averaging the source
// pixels each target pixel covers, into straight RGBA.
std::vector<Color32> ScaleColorBitmap(const FT_Bitmap& bm, int w, int h) {
    std::vector<Color32> out(size_t(w) * size_t(h));
    const int sw = int(bm.width), sh = int(bm.rows);
    const size_t pitch = size_t(std::abs(bm.pitch));
    for (int y = 0; y < h; ++y) {
        // Integer bounds split the source without gaps: 10 rows into 4 give 0-2, 2-5, 5-7 and
        // 7-10. The max keeps at least one source row when enlarging, where both bounds can be
        // equal.
        const int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            uint32_t b = 0, g = 0, r = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = bm.buffer + size_t(sy) * pitch + size_t(sx) * 4;
                    b += p[0], g += p[1], r += p[2], a += p[3];
                }
            const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            // Colour and alpha are summed over the same pixels, so dividing by the alpha sum
            // undoes the premultiplication without needing n. A sum of 64 with alpha 128 gives (64
            // * 255 + 64) / 128 = 128. Fully transparent areas become black instead of dividing by
            // zero.
            auto straight = [&](uint32_t c) { return a ? uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : uint8_t(0); };
            out[size_t(y) * size_t(w) + size_t(x)] = Color32{straight(r), straight(g), straight(b), uint8_t((a + n / 2) / n)};
        }
    }
    return out;
}

}  // namespace

// Builds the face list in priority order. A path that is already listed or cannot be opened is
// skipped, so m_names and m_faces keep matching indices. The caller owns the returned font.
Font* Font::Create(const std::string& nameOrPath) {
    const Settings& settings = Settings::Instance();
    std::vector<std::string> paths = {settings.GetString("UIFontLatin", kLatinFont), settings.GetString("UIFontCJK", kCjkFont),
                                      settings.GetString("UIFontEmoji", kEmojiFont)};
    if (!(nameOrPath.empty() || nameOrPath == "Latin" || nameOrPath == "Arial")) paths.insert(paths.begin(), nameOrPath);
    std::unique_ptr<Font> font(new Font());
    for (const auto& p : paths)
        if (std::find(font->m_names.begin(), font->m_names.end(), p) != font->m_names.end()) {
            continue;
        } else if (auto face = FontFace::Open(p)) {
            font->m_faces.push_back(std::move(face));
            font->m_names.push_back(p);
        }
    if (font->m_faces.empty()) return nullptr;
    font->SetName(nameOrPath.empty() ? "Latin" : nameOrPath);
    font->m_texture = std::make_unique<Texture2D>(kTextureSize, kTextureSize, TextureFormat::RGBA32, false);
    font->m_texture->SetName(font->name() + " Texture");
    font->ClearTexture();
    return font.release();
}

namespace {
// The default font of each world, owned by it.
struct DefaultFont : WorldService {
    std::unique_ptr<Font> font;
};
}  // namespace

Font* Font::GetDefault() {
    auto& slot = World::Current().Service<DefaultFont>();
    // When Create returns null the slot stays empty, so the next call tries again.
    if (!slot.font) slot.font.reset(Create("Latin"));
    return slot.font.get();
}

// Defined here because destroying the unique_ptr to Texture2D needs the complete type, which the
// header just declares.
Font::~Font() = default;

FontFace* Font::FaceFor(char32_t c) const {
    // The entry starts at -1, so a character that no face has is remembered too and the faces are
    // not searched again.
    auto [it, added] = m_faceOf.try_emplace(c, -1);
    if (added)
        for (size_t i = 0; i < m_faces.size(); ++i)
            if (m_faces[i]->Has(c)) {
                it->second = int(i);
                break;
            }
    return it->second < 0 ? nullptr : m_faces[size_t(it->second)].get();
}

bool Font::HasCharacter(char32_t c) const { return FaceFor(c) != nullptr; }

// Line metrics come from the first face alone, so fallback glyphs do not change the line layout.
// FreeType gives them in 1/64 pixel: 950 becomes 14.84, rounded to 15.
int Font::Ascent(int size) const {
    FontFace& f = *m_faces.front();
    f.SetSize(size);
    return int(std::lround(double(f.face()->size->metrics.ascender) / 64.0));
}

int Font::Descent(int size) const {
    // FreeType's descender is negative below the baseline, hence the sign change.
    FontFace& f = *m_faces.front();
    f.SetSize(size);
    return int(std::lround(double(-f.face()->size->metrics.descender) / 64.0));
}

int Font::LineHeight(int size) const {
    FontFace& f = *m_faces.front();
    f.SetSize(size);
    return int(std::lround(double(f.face()->size->metrics.height) / 64.0));
}

Texture2D* Font::texture() const {
    // Uploading here lets a run of new glyphs share one texture update.
    if (m_atlasDirty && m_texture) {
        m_texture->SetPixels32(m_atlas);
        m_texture->Apply(false);
        m_atlasDirty = false;
    }
    return m_texture.get();
}

void Font::ClearTexture() {
    // Empty texels are white with zero alpha, so filtering at a glyph's edge fades its alpha
    // without darkening its colour.
    m_atlas.assign(size_t(kTextureSize) * kTextureSize, Color32{255, 255, 255, 0});
    m_atlasDirty = true;
    // Cached glyphs hold texture coordinates into the old contents, so they must go together with
    // the pixels.
    m_glyphs.clear();
    m_penX = m_penY = 1;
    m_rowHeight = 0;
}

bool Font::GetCharacterInfo(char32_t c, CharacterInfo& info, int size, FontStyle style) {
    if (size <= 0) return false;
    Key key{c, size, int(style)};
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) {
        info = it->second;
        return true;
    }
    if (!Rasterize(key, info)) return false;
    // Stored after Rasterize, because Pack may clear the cache on the way; the new entry then
    // survives with its new place.
    m_glyphs.emplace(key, info);
    return true;
}

bool Font::Rasterize(const Key& key, CharacterInfo& info) {
    FontFace* face = FaceFor(key.c);
    if (!face) return false;
    face->SetSize(key.size);
    FT_Face ft = face->face();
    const FT_UInt index = FT_Get_Char_Index(ft, FT_ULong(key.c));
    info = CharacterInfo{};
    info.index = key.c;
    info.size = key.size;
    info.style = FontStyle(key.style);
    // Bold and italic are not applied to colour bitmaps, though each style still gets its own
    // cache entry.
    if (face->colorBitmaps()) {
        if (FT_Load_Glyph(ft, index, FT_LOAD_COLOR) != 0 || ft->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return false;
        const FT_Bitmap& bm = ft->glyph->bitmap;
        const double scale = face->Scale(key.size);
        auto scaled = [scale](double v) { return int(std::lround(v * scale)); };
        // A non-empty bitmap keeps at least one pixel per side at small sizes. With a strike of
        // 128 and size 32 the scale is 0.25, so a width of 100 becomes 25.
        const int w = bm.width ? std::max(1, scaled(bm.width)) : 0, h = bm.rows ? std::max(1, scaled(bm.rows)) : 0;
        info.colored = true;
        info.advance = scaled(double(ft->glyph->advance.x) / 64.0);
        info.minX = scaled(ft->glyph->bitmap_left);
        info.maxX = info.minX + w;
        info.maxY = scaled(ft->glyph->bitmap_top);
        info.minY = info.maxY - h;
        if (w > 0 && h > 0) Pack(ScaleColorBitmap(bm, w, h), w, h, info);
        return true;
    }
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    // Both effects reshape the outline, so they come before rendering, and NO_BITMAP above ensures
    // an outline is loaded. BoldAndItalic is 3 and sets both bits.
    if (key.style & int(FontStyle::Bold)) FT_GlyphSlot_Embolden(ft->glyph);
    if (key.style & int(FontStyle::Italic)) FT_GlyphSlot_Oblique(ft->glyph);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    const int w = int(bm.width), h = int(bm.rows);
    info.advance = int(std::lround(double(ft->glyph->advance.x) / 64.0));
    info.minX = ft->glyph->bitmap_left;
    info.maxX = info.minX + w;
    info.maxY = ft->glyph->bitmap_top;
    info.minY = info.maxY - h;
    // A blank such as a space has no pixels: it keeps its advance, takes no atlas room and still
    // counts as success.
    if (w > 0 && h > 0) {
        std::vector<Color32> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = Color32{255, 255, 255, bm.buffer[size_t(y) * size_t(std::abs(bm.pitch)) + size_t(x)]};
        Pack(pixels, w, h, info);
    }
    return true;
}

// Fills the atlas in rows from left to right, each as high as its tallest glyph, with one free
// texel between neighbours so that filtering does not mix them.
void Font::Pack(const std::vector<Color32>& pixels, int w, int h, CharacterInfo& info) {
    // Taken before the width is limited, since the source rows keep their full length.
    const long stride = w;
    // A glyph larger than the texture keeps its top-left part.
    w = std::min(w, kTextureSize - 2);
    h = std::min(h, kTextureSize - 2);
    // With the pen at 1000, a glyph 30 wide would need 1031 of 1024 texels, so it starts a new
    // row.
    if (m_penX + w + 1 > kTextureSize) {
        m_penX = 1;
        m_penY += m_rowHeight + 1;
        m_rowHeight = 0;
    }
    // Clearing puts the pen back at 1, 1, where even the largest allowed glyph fits: 1 + 1022 + 1
    // = 1024.
    if (m_penY + h + 1 > kTextureSize) {
        ClearTexture();
        ++m_generation;
        textureRebuilt.Invoke();
    }
    // Texture rows run bottom-up: the glyph's top row goes highest.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.begin() + long(y) * stride, w, m_atlas.begin() + long(m_penY + h - 1 - y) * kTextureSize + m_penX);
    m_atlasDirty = true;
    const float inv = 1.0f / float(kTextureSize);
    info.uvBottomLeft = {float(m_penX) * inv, float(m_penY) * inv};
    info.uvTopRight = {float(m_penX + w) * inv, float(m_penY + h) * inv};
    m_penX += w + 1;
    m_rowHeight = std::max(m_rowHeight, h);
}

}  // namespace engine
