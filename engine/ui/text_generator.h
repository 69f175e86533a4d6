#pragma once
// Lays text out with a font's metrics. Characters are UTF-16 code units: every unit of the text
// gets four vertices (top-left, top-right, bottom-right, bottom-left), rich-text tags and line
// breaks as empty quads, a <quad> tag one quad at its first unit; after the visible characters
// comes one extra empty quad at the end pen position. Lines that a truncating rectangle cannot
// hold are not generated (their characters are not visible).
//
// Rich text: <b>, <i>, <color=#rrggbb[aa]|name>, <size=n>, <material=n> and
// <quad size=n width=w height=h x=.. y=.. .../> (size pixels high, size * width / height wide).
#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/types.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    Font* font = nullptr;
    Color color = Color::white();
    int fontSize = 14;
    float lineSpacing = 1.0f;
    bool richText = true;
    float scaleFactor = 1.0f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool updateBounds = true;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    glm::vec2 generationExtents{0.0f};
    glm::vec2 pivot{0.5f};
    bool generateOutOfBounds = false;
    bool operator==(const TextGenerationSettings&) const = default;
};

struct UICharInfo {
    glm::vec2 cursorPos{0.0f};  // left edge of the character, top of its line
    float charWidth = 0;
};

struct UILineInfo {
    int startCharIdx = 0;
    int height = 0;
    float topY = 0;
    float leading = 0;
};

class TextGenerator {
public:
    // Generates unless the text and settings are those of the last call; false when nothing
    // could be generated (no font).
    bool Populate(std::string_view text, const TextGenerationSettings& settings);
    bool PopulateWithErrors(std::string_view text, const TextGenerationSettings& settings, const GameObject* context);
    void Invalidate() { m_valid = false; }
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<UIVertex>& verts() const { return m_verts; }
    const std::vector<UICharInfo>& characters() const { return m_chars; }
    const std::vector<UILineInfo>& lines() const { return m_lines; }
    int vertexCount() const { return int(m_verts.size()); }
    int characterCount() const { return int(m_chars.size()); }
    int characterCountVisible() const { return m_visible; }
    int lineCount() const { return int(m_lines.size()); }
    Rect rectExtents() const { return m_extents; }
    int fontSizeUsedForBestFit() const { return m_bestFitSize; }

    static glm::vec2 TextAnchorPivot(TextAnchor anchor);

private:
    bool Generate(std::string_view text, const TextGenerationSettings& settings);
    std::string m_text;
    TextGenerationSettings m_settings;
    bool m_valid = false;
    unsigned m_fontGeneration = 0;
    std::vector<UIVertex> m_verts;
    std::vector<UICharInfo> m_chars;
    std::vector<UILineInfo> m_lines;
    int m_visible = 0;
    Rect m_extents;
    int m_bestFitSize = 0;
};

}  // namespace engine
