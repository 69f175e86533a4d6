#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <map>
#include <mutex>

#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace engine {

namespace {

constexpr int kTextureSize = 1024;
const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::Error("[Font] FreeType could not start");
        return l;
    }();
    return lib;
}

}  // namespace

// One FreeType face, shared by every font that lists its file.
class FontFace {
public:
    static std::shared_ptr<FontFace> Open(const std::string& path) {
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

    bool Has(char32_t c) const { return FT_Get_Char_Index(m_face, FT_ULong(c)) != 0; }
    void SetSize(int size) {
        if (m_size == size) return;
        FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(size));
        m_size = size;
    }
    FT_Face face() const { return m_face; }
    const std::string& path() const { return m_path; }

private:
    FontFace(FT_Face face, std::string path) : m_face(face), m_path(std::move(path)) {}
    FT_Face m_face;
    std::string m_path;
    int m_size = 0;
};

Font* Font::Create(const std::string& nameOrPath) {
    std::vector<std::string> paths;
    if (nameOrPath.empty() || nameOrPath == "Latin" || nameOrPath == "Arial") {
        paths = {Settings::Instance().GetString("UIFontLatin", kLatinFont), Settings::Instance().GetString("UIFontCJK", kCjkFont)};
    } else {
        paths = {nameOrPath, Settings::Instance().GetString("UIFontCJK", kCjkFont)};
    }
    std::unique_ptr<Font> font(new Font());
    for (const auto& p : paths)
        if (auto face = FontFace::Open(p)) {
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
    if (!slot.font) slot.font.reset(Create("Latin"));
    return slot.font.get();
}

Font::~Font() = default;

bool Font::HasCharacter(char32_t c) const {
    for (auto& f : m_faces)
        if (f->Has(c)) return true;
    return false;
}

int Font::Ascent(int size) const {
    FontFace& f = *m_faces.front();
    f.SetSize(size);
    return int(std::lround(double(f.face()->size->metrics.ascender) / 64.0));
}

int Font::Descent(int size) const {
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
    if (m_atlasDirty && m_texture) {
        m_texture->SetPixels32(m_atlas);
        m_texture->Apply(false);
        m_atlasDirty = false;
    }
    return m_texture.get();
}

void Font::ClearTexture() {
    m_atlas.assign(size_t(kTextureSize) * kTextureSize, Color32{255, 255, 255, 0});
    m_atlasDirty = true;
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
    m_glyphs.emplace(key, info);
    return true;
}

bool Font::Rasterize(const Key& key, CharacterInfo& info) {
    FontFace* face = nullptr;
    for (auto& f : m_faces)
        if (f->Has(key.c)) {
            face = f.get();
            break;
        }
    if (!face) return false;
    face->SetSize(key.size);
    FT_Face ft = face->face();
    if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, FT_ULong(key.c)), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    if (key.style & int(FontStyle::Bold)) FT_GlyphSlot_Embolden(ft->glyph);
    if (key.style & int(FontStyle::Italic)) FT_GlyphSlot_Oblique(ft->glyph);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    int w = int(bm.width), h = int(bm.rows);
    info = CharacterInfo{};
    info.index = key.c;
    info.size = key.size;
    info.style = FontStyle(key.style);
    info.advance = int(std::lround(double(ft->glyph->advance.x) / 64.0));
    info.minX = ft->glyph->bitmap_left;
    info.maxX = info.minX + w;
    info.maxY = ft->glyph->bitmap_top;
    info.minY = info.maxY - h;
    if (w > 0 && h > 0) {
        if (m_penX + w + 1 > kTextureSize) {
            m_penX = 1;
            m_penY += m_rowHeight + 1;
            m_rowHeight = 0;
        }
        if (m_penY + h + 1 > kTextureSize) {
            ClearTexture();
            ++m_generation;
            textureRebuilt.Invoke();
        }
        // Texture rows run bottom-up: the glyph's top row goes highest.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t a = bm.buffer[size_t(y) * size_t(std::abs(bm.pitch)) + size_t(x)];
                m_atlas[size_t(m_penY + h - 1 - y) * kTextureSize + size_t(m_penX + x)] = Color32{255, 255, 255, a};
            }
        m_atlasDirty = true;
        float inv = 1.0f / float(kTextureSize);
        info.uvBottomLeft = {float(m_penX) * inv, float(m_penY) * inv};
        info.uvTopRight = {float(m_penX + w) * inv, float(m_penY + h) * inv};
        m_penX += w + 1;
        m_rowHeight = std::max(m_rowHeight, h);
    }
    return true;
}

}  // namespace engine
