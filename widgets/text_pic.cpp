/*
 * Shows text with inline icons and clickable links. Marking the vertices dirty reduces the link
 * markup to display text, finds the icon tags and assigns each a pooled child image. The later
 * mesh pass places those images at the tags' vertices, hides the tags' own quads and builds the
 * link boxes that a click is tested against. The passes depend on this order, and entry k of the
 * vertex indexes belongs to image k of the pool.
 */
#include "widgets/text_pic.h"

#include <charconv>

#include "engine/text/utf16.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_manager.h"
#include "ui/ui_tools.h"

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The whole string must be a number: "24" gives 24, while "24px", " 24" and an empty string give
// nothing.
std::optional<float> ParseFloat(std::string_view s) {
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

// Returns a reference to one shared lookup, so assigning to it changes the icon source for every
// TextPic. Without a UI manager or a matching row the default finds no icon.
TextPic::IconLookup& TextPic::IconSource() {
    static IconLookup lookup = [](const std::string& name) -> std::optional<int32_t> {
        UIManager* ui = UIManager::GetInst();
        UIManager::Row row = ui ? ui->GetUIConfig(name) : nullptr;
        if (!row) return std::nullopt;
        return row->ID();
    };
    return lookup;
}

// The image pool is not copied, so the copy gathers or creates images of its own instead of moving
// those of the source.
TextPic::TextPic(const TextPic& o) : Text(o), m_OutputText(o.m_OutputText), m_HrefInfos(o.m_HrefInfos) {}

void TextPic::SetVerticesDirty() {
    Text::SetVerticesDirty();
    UpdateQuadImage();
}

void TextPic::UpdateQuadImage() {
    m_OutputText = Widgets::ReduceHrefs(m_text, m_HrefInfos);
    m_ImagesVertexIndex.clear();
    if (!gameObject()) return;
    const std::string& out = m_OutputText;
    const std::vector<Widgets::QuadTag> tags = Widgets::FindQuadTags(out);
    if (!tags.empty()) {
        // Drops images that no longer exist, then adopts child images already present if the pool
        // is empty, so that they are reused before new ones are made.
        std::erase_if(m_ImagesPool, [](const engine::Ref<engine::Image>& img) { return !img; });
        if (m_ImagesPool.empty())
            for (engine::Image* img : gameObject()->GetComponentsInChildren<engine::Image>(false)) m_ImagesPool.emplace_back(img);
    }
    size_t k = 0, seen = 0, units = 0;  // UTF-16 units of out[0, seen)
    for (const Widgets::QuadTag& tag : tags) {
        // Counts only the stretch since the previous tag, so the text is walked once. The offset
        // is in bytes but the index needs UTF-16 units: "é" is two bytes and one unit.
        units += engine::text::Utf16Length(std::string_view(out).substr(seen, tag.pos - seen));
        seen = tag.pos;
        // Each unit takes four vertices, and this is the last one of the tag's first character.
        // After "Hi " there are 3 units, so the index is 15 and the quad spans 12 to 15.
        m_ImagesVertexIndex.push_back(int(4 * units + 3));
        if (m_ImagesPool.size() <= k) {
            engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>("Image");
            go->SetLayer(gameObject()->layer());
            auto* rt = static_cast<engine::RectTransform*>(go->transform());
            rt->SetParent(rectTransform(), false);
            rt->SetSizeDelta({100, 100});
            rt->SetLocalPosition(glm::vec3(0.0f));
            m_ImagesPool.emplace_back(go->AddComponent<engine::Image>());
        }
        engine::Image* img = m_ImagesPool[k++].get();
        std::string name(tag.name);
        // An image that already shows this sprite is not loaded again, which matters because this
        // runs each time the vertices become dirty.
        if (!img->sprite() || img->sprite()->name() != name) {
            std::optional<int32_t> id = IconSource() ? IconSource()(Trim(name)) : std::nullopt;
            if (id) {
                // The load may finish after the image is gone, so the callback holds a reference
                // and tests it before use.
                engine::Ref<engine::Image> target(img);
                UITools::LoadSpriteAsync(int32_t(UIConfigTypeEnum::Icon), *id, [target](engine::Sprite* s) {
                    if (target && s) target->SetSprite(s);
                }, true);
            }
        }
        float fs = float(m_fontSize);
        std::optional<float> size = ParseFloat(tag.size);
        // Icons are square. A tag size of "32" gives 32x32, and a size that does not parse falls
        // back to the font size.
        img->rectTransform()->SetSizeDelta(size ? glm::vec2(*size) : glm::vec2(fs));
        img->SetEnabled(true);
    }
    // Spare images are disabled rather than destroyed, ready for a text with more icons. Null
    // entries can remain here, since a text without tags skips the cleanup above.
    for (size_t i = k; i < m_ImagesPool.size(); ++i)
        if (m_ImagesPool[i]) m_ImagesPool[i]->SetEnabled(false);
}

float TextPic::preferredWidth() const {
    // Measures the reduced text, so link markup adds no width. The division turns the generator's
    // pixels into layout units.
    return m_layoutGenerator.GetPreferredWidth(m_OutputText, GetGenerationSettings(glm::vec2(0.0f))) / pixelsPerUnit();
}

float TextPic::preferredHeight() const {
    // The height depends on the current width, which decides where lines wrap.
    float width = rectTransform() ? rectTransform()->rect().width : 0.0f;
    return m_layoutGenerator.GetPreferredHeight(m_OutputText, GetGenerationSettings({width, 0.0f})) / pixelsPerUnit();
}

void TextPic::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    if (!font()) return;
    engine::RectTransform* rt = rectTransform();
    m_generator.PopulateWithErrors(m_OutputText, GetGenerationSettings(rt ? rt->rect().size() : glm::vec2(0.0f)), gameObject());
    AddGeneratedQuads(vh, m_generator.verts());
    const int count = vh.currentVertCount();
    for (size_t k = 0; k < m_ImagesVertexIndex.size() && k < m_ImagesPool.size(); ++k) {
        int v = m_ImagesVertexIndex[k];
        engine::Image* img = m_ImagesPool[k].get();
        // Text that was cut off has fewer vertices than the tags expect, and such an icon is left
        // where it is.
        if (!img || v >= count) continue;
        engine::UIVertex vert;
        vh.PopulateUIVertex(vert, v);
        float width = img->rectTransform()->sizeDelta().x;
        // The offset grows with the icon: a width of 32 puts it 20 units right of the vertex and
        // always 10 above.
        img->rectTransform()->SetAnchoredPosition({vert.position.x + 0.625f * width, vert.position.y + 10.0f});
        engine::UIVertex corner;
        vh.PopulateUIVertex(corner, v - 3);
        // Moves the other three corners onto the first, so the tag's quad has no area and draws
        // nothing behind the icon.
        for (int j = v - 2; j <= v; ++j) {
            vh.PopulateUIVertex(vert, j);
            vert.position = corner.position;
            vh.SetUIVertex(vert, j);
        }
    }
    // The indexes serve one mesh pass; SetVerticesDirty has to fill them again before the next.
    m_ImagesVertexIndex.clear();
    // Comes last so that the boxes are built from the finished vertices.
    Widgets::BuildHrefBoxes(m_HrefInfos, vh);
}

void TextPic::OnPointerClick(engine::PointerEventData& e) {
    engine::RectTransform* rt = rectTransform();
    glm::vec2 local;
    glm::vec3 world(0.0f);
    // The hit test needs the point in this rectangle's local space, where the link boxes lie. If
    // the conversion fails the click is ignored.
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, e.pressEventCamera(), local)) return;
    engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, e.position, e.pressEventCamera(), world);
    const engine::Rect* box = nullptr;
    if (const HrefInfo* link = Widgets::HitHref(m_HrefInfos, local, &box)) {
        std::string name = link->name;
        m_OnHrefClick.Invoke(name);
        luaFunction(name, box->center(), world, rt->rect().center());
    }
}
