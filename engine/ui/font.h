#pragma once
// Fonts over FreeType. A font is a list of faces (its own face first, then the fallbacks: the
// Latin face, the CJK face and the colour emoji face): a character comes from the first face
// that has it. Glyphs are rasterised on first use into the font's texture (white, coverage in
// alpha; an emoji in its own colours), which text meshes sample; when the texture is full it is
// cleared and textureRebuilt tells the texts to build again.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Texture2D;
class FontFace;

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct CharacterInfo {
    char32_t index = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
    int advance = 0;              // pixels
    int minX = 0, maxX = 0;       // glyph box from the pen, pixels
    int minY = 0, maxY = 0;       // from the baseline, y up
    glm::vec2 uvBottomLeft{0.0f}, uvTopRight{0.0f};  // in the font texture
    bool colored = false;         // the glyph has its own colours (an emoji): text colour is not applied
};

class Font : public Object {
public:
    // The fonts of the packaged set-up: "Latin" (DejaVu Sans) with the CJK and emoji faces as
    // fallbacks. Other names load a font file by path, with all three behind it. Null (logged)
    // when no face can be read.
    static Font* Create(const std::string& nameOrPath);
    // The font texts use when they name none (fixed, so metrics are stable).
    static Font* GetDefault();
    ~Font() override;

    bool dynamic() const { return true; }
    int fontSize() const { return 16; }
    bool HasCharacter(char32_t c) const;
    // Metrics (and the texture place) of a character at a pixel size; false when no face has it.
    bool GetCharacterInfo(char32_t c, CharacterInfo& info, int size, FontStyle style = FontStyle::Normal);
    // Line metrics at a pixel size: ascent above the baseline and the distance between lines.
    int Ascent(int size) const;
    int Descent(int size) const;  // below the baseline, positive
    int LineHeight(int size) const;
    // The glyph texture, brought up to date with the glyphs rasterised since the last call.
    Texture2D* texture() const;
    // Raised after the texture was cleared; meshes built before hold stale texture places.
    UIEvent<> textureRebuilt;
    unsigned textureGeneration() const { return m_generation; }
    const std::vector<std::string>& fontNames() const { return m_names; }

private:
    Font() = default;
    struct Key {
        char32_t c;
        int size;
        int style;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return (size_t(k.c) * 1315423911u) ^ (size_t(k.size) << 3) ^ size_t(k.style); }
    };
    // The first face that has the character, or null; remembered per character.
    FontFace* FaceFor(char32_t c) const;
    bool Rasterize(const Key& key, CharacterInfo& info);
    // Copies a glyph's pixels (rows top-down) into the atlas and sets its texture place.
    void Pack(const std::vector<Color32>& pixels, int w, int h, CharacterInfo& info);
    void ClearTexture();

    std::vector<std::shared_ptr<FontFace>> m_faces;
    std::vector<std::string> m_names;
    std::unique_ptr<Texture2D> m_texture;
    std::vector<Color32> m_atlas;  // glyph pixels, rows bottom-up, copied to the texture when dirty
    mutable bool m_atlasDirty = true;
    std::unordered_map<Key, CharacterInfo, KeyHash> m_glyphs;
    mutable std::unordered_map<char32_t, int> m_faceOf;  // index into m_faces, -1 for none
    int m_penX = 1, m_penY = 1, m_rowHeight = 0;
    unsigned m_generation = 0;
};

}  // namespace engine
