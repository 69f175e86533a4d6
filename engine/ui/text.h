/*
 * Draws a string as a graphic and reports its preferred size to the layout system. Settings are
 * stored here and gathered into one settings object for each generation, with one generator
 * serving the mesh and another the measurements. Changes go through setters that mark the mesh and
 * the layout dirty, so the work happens later, when either is next needed.
 */
#pragma once
// The UI text graphic: generates its text for its rectangle (in pixels of the canvas scale)
// and builds one quad per generated character, leaving out the generator's extra last quad.
#include <string>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_generator.h"

namespace engine {

class Text : public MaskableGraphic, public ILayoutElement {
public:
    Text() = default;
    Text(const Text& other);
    ~Text() override;

    const std::string& text() const { return m_text; }
    // The only virtual setter, so a subclass can step in when the string changes.
    virtual void SetText(std::string text);
    Font* font() const;  // the default font when none was set
    void SetFont(Font* font);
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size);
    FontStyle fontStyle() const { return m_fontStyle; }
    void SetFontStyle(FontStyle style);
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float s);
    bool supportRichText() const { return m_richText; }
    void SetSupportRichText(bool on);
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor a);
    bool alignByGeometry() const { return m_alignByGeometry; }
    void SetAlignByGeometry(bool on);
    HorizontalWrapMode horizontalOverflow() const { return m_hOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return m_vOverflow; }
    void SetVerticalOverflow(VerticalWrapMode m);
    bool resizeTextForBestFit() const { return m_bestFit; }
    void SetResizeTextForBestFit(bool on);
    int resizeTextMinSize() const { return m_minSize; }
    void SetResizeTextMinSize(int s);
    int resizeTextMaxSize() const { return m_maxSize; }
    void SetResizeTextMaxSize(int s);

    TextGenerator& cachedTextGenerator() { return m_generator; }
    // Kept apart from the drawing generator because measuring uses other extents, such as a zero
    // width; sharing one would overwrite the result made for the mesh.
    TextGenerator& cachedTextGeneratorForLayout() { return m_layoutGenerator; }
    float pixelsPerUnit() const;
    TextGenerationSettings GetGenerationSettings(glm::vec2 extents) const;
    static glm::vec2 GetTextAnchorPivot(TextAnchor anchor) { return TextGenerator::TextAnchorPivot(anchor); }
    const Texture2D* mainTexture() const override;

    float preferredWidth() const override;
    float preferredHeight() const override;
    // Only the preferred sizes depend on the string. The minimum and flexible sizes are constants,
    // so longer text does not raise the minimum.
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    void OnEnable() override;
    void OnDisable() override;
    // Builds quads from generated vertices (positions in pixels) as the text component does.
    void AddGeneratedQuads(VertexHelper& vh, const std::vector<UIVertex>& verts);
    // Both are needed: a new string or style alters the quads and can alter the preferred size.
    // Code that writes the fields below directly has to call this itself.
    void Changed() {
        SetVerticesDirty();
        SetLayoutDirty();
    }

    std::string m_text;
    Ref<Font> m_font;
    int m_fontSize = 14;
    FontStyle m_fontStyle = FontStyle::Normal;
    float m_lineSpacing = 1.0f;
    bool m_richText = true;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_alignByGeometry = false;
    HorizontalWrapMode m_hOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_vOverflow = VerticalWrapMode::Truncate;
    bool m_bestFit = false;
    int m_minSize = 10;
    int m_maxSize = 40;
    TextGenerator m_generator;
    // Mutable because the preferred sizes are const queries, yet measuring changes the generator.
    mutable TextGenerator m_layoutGenerator;
    // Zero means no listener. It is set and cleared together with m_listenedFont, as the id has
    // meaning only for that font's event.
    UIEvent<>::Id m_fontListener = 0;
    // The font subscribed to, which may be the default one and so differ from m_font. A raw
    // pointer that does not keep the font alive; null while disabled.
    Font* m_listenedFont = nullptr;
};

}  // namespace engine
