#include "widgets/emoji_text.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/text/utf16.h"
#include "engine/ui/rect_transform.h"
#include "resources/resource_manager.h"

using engine::UIVertex;

namespace {

bool TagChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::optional<float> ReadNumber(const nlohmann::json& v) {
    if (v.is_number()) return v.get<float>();
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    float out = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

// Every known tag of the text ("[" letters and figures "]"), as (UTF-16 position, entry with
// its length), in text order.
void FindTags(std::string_view text, const EmojiConfigUtils::Index& index, std::vector<std::pair<int, EmojiInfo>>& out) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '[') {
            size_t e = i + 1;
            while (e < text.size() && TagChar(text[e])) ++e;
            if (e > i + 1 && e < text.size() && text[e] == ']') {
                std::string_view tag = text.substr(i, e + 1 - i);
                if (auto it = index.find(tag); it != index.end()) {
                    EmojiInfo info = it->second;
                    info.len = int32_t(tag.size());
                    out.emplace_back(int(units), info);
                }
                units += tag.size();
                i = e + 1;
                continue;
            }
        }
        size_t n = 1;
        char32_t c = engine::text::DecodeUtf8(text, i, n);
        units += c > 0xFFFF ? 2 : 1;
        i += n;
    }
}

}  // namespace

EmojiConfigUtils::Loader& EmojiConfigUtils::Source() {
    static Loader loader = [](const std::string& path) { return ClientFramework::ResourceManager::LoadMultiVersionConfigBytes(path); };
    return loader;
}

EmojiConfigUtils::Index EmojiConfigUtils::Parse(const std::vector<uint8_t>& bytes) {
    Index index;
    nlohmann::json rows = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!rows.is_array()) {
        engine::Log::Error("[EmojiConfigUtils] ui/UIEmojiConfig is not a JSON array");
        return index;
    }
    for (const auto& row : rows) {
        if (!row.is_object() || !row.contains("Key") || !row["Key"].is_string()) {
            engine::Log::Error("[EmojiConfigUtils] an entry without a Key is skipped");
            continue;
        }
        const std::string& key = row["Key"].get_ref<const std::string&>();
        auto x = ReadNumber(row.value("X", nlohmann::json())), y = ReadNumber(row.value("Y", nlohmann::json())),
             size = ReadNumber(row.value("Size", nlohmann::json()));
        if (!x || !y || !size) {
            engine::Log::Error("[EmojiConfigUtils] entry " + key + " lacks a number and is skipped");
            continue;
        }
        if (!index.emplace(key, EmojiInfo{*x, *y, *size, 0}).second)
            engine::Log::Error("[EmojiConfigUtils] duplicate key " + key + ": the first entry is kept");
    }
    return index;
}

const EmojiConfigUtils::Index& EmojiConfigUtils::EmojiIndex() {
    if (emoji_index) return *emoji_index;
    emoji_index = std::make_unique<Index>();
    std::optional<std::vector<uint8_t>> bytes = Source() ? Source()("ui/UIEmojiConfig") : std::nullopt;
    if (bytes && !bytes->empty()) *emoji_index = Parse(*bytes);
    return *emoji_index;
}

EmojiText::EmojiText(const EmojiText& o) : Text(o), IsHandleHref(o.IsHandleHref), m_HrefInfos(o.m_HrefInfos), m_OutputText(o.m_OutputText) {}

void EmojiText::Deserialize(const nlohmann::json& f) {
    Text::Deserialize(f);
    IsHandleHref = f.value("IsHandleHref", IsHandleHref);
    // The material that draws emoji cells from its emoji sheet.
    if (f.contains("material")) SetMaterial(engine::ReferenceField<engine::Material>(f, "material"));
    UpdateOutputText();
}

void EmojiText::SetVerticesDirty() {
    Text::SetVerticesDirty();
    UpdateOutputText();
}

void EmojiText::UpdateOutputText() {
    if (!IsHandleHref) {
        m_OutputText = m_text;
        return;
    }
    m_OutputText = Widgets::ReduceHrefs(m_text, m_HrefInfos);
}

float EmojiText::preferredWidth() const {
    return m_layoutGenerator.GetPreferredWidth(m_OutputText, GetGenerationSettings(glm::vec2(0.0f))) / pixelsPerUnit();
}

float EmojiText::preferredHeight() const {
    float width = rectTransform() ? rectTransform()->rect().width : 0.0f;
    return m_layoutGenerator.GetPreferredHeight(m_OutputText, GetGenerationSettings({width, 0.0f})) / pixelsPerUnit();
}

void EmojiText::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    m_charVertex.clear();
    if (!font()) return;
    std::vector<std::pair<int, EmojiInfo>> tags;
    if (m_richText) {
        const auto& index = EmojiConfigUtils::EmojiIndex();
        if (!index.empty()) FindTags(m_OutputText, index, tags);
    }
    engine::RectTransform* rt = rectTransform();
    engine::Rect r = rt ? rt->rect() : engine::Rect{};
    m_generator.PopulateWithErrors(m_OutputText, GetGenerationSettings(r.size()), gameObject());
    BuildEmojiMesh(vh, tags);
    if (IsHandleHref) Widgets::BuildHrefBoxes(m_HrefInfos, vh, &m_charVertex);
}

void EmojiText::BuildEmojiMesh(engine::VertexHelper& vh, const std::vector<std::pair<int, EmojiInfo>>& tags) {
    const std::vector<UIVertex>& verts = m_generator.verts();
    const int total = int(verts.size());
    const int count = total >= 4 ? total - 4 : 0;
    engine::Rect r = rectTransform() ? rectTransform()->rect() : engine::Rect{};
    glm::vec2 anchor = GetTextAnchorPivot(m_alignment);
    glm::vec2 ref(r.xMin() + r.width * anchor.x, r.yMin() + r.height * anchor.y);
    glm::vec2 rounding = PixelAdjustPoint(ref) - ref;
    const float unitsPerPixel = 1.0f / pixelsPerUnit();
    m_charVertex.assign(size_t(total / 4 + 1), -1);

    if (rounding != glm::vec2(0.0f)) {
        AddGeneratedQuads(vh, verts);
        for (int c = 0; 4 * c < count; ++c) m_charVertex[size_t(c)] = 4 * c;
    } else {
        std::array<UIVertex, 4> quad;
        float lineShift = 0, nextShift = 0;
        float lineBottom = count > 0 ? verts[3].position.y : 0.0f;
        size_t nextTag = 0;
        for (int i = 0; i < count;) {
            const int ch = i / 4;
            while (nextTag < tags.size() && tags[nextTag].first < ch) ++nextTag;
            if ((i & 3) == 0 && nextTag < tags.size() && tags[nextTag].first == ch) {
                const EmojiInfo& info = tags[nextTag].second;
                const int len = info.len;
                for (int k = 0; k < 4; ++k) quad[size_t(3 - k)] = verts[size_t(i + k)];
                float height = verts[size_t(i + 1)].position.y - verts[size_t(i + 2)].position.y;
                float right = verts[size_t(i)].position.x + height;
                quad[2].position.x = quad[1].position.x = right;
                if (verts[size_t(i)].position.y < lineBottom) {
                    lineShift = nextShift;
                    nextShift = 0;
                    lineBottom = verts[size_t(i + 3)].position.y;
                }
                const float shift = lineShift;
                const UIVertex* wrapped = nullptr;
                for (int j = len - 1; j >= 1; --j) {
                    int v = i + 4 * j;
                    if (v + 1 >= total) continue;
                    if (verts[size_t(v)].position.y >= verts[size_t(i + 3)].position.y) {
                        lineShift += verts[size_t(v + 1)].position.x - right;
                        break;
                    }
                    wrapped = &verts[size_t(v)];
                }
                if (wrapped && i + 4 * len < total) nextShift = verts[size_t(i + 4 * len)].position.x - wrapped->position.x;
                for (UIVertex& v : quad) {
                    v.position.x -= shift;
                    v.position *= unitsPerPixel;
                }
                const float p = info.size * (1.0f / 32.0f) * 0.5f;
                quad[0].uv1 = {info.x + p, info.y + p};
                quad[1].uv1 = {info.x - p + info.size, info.y + p};
                quad[2].uv1 = {info.x - p + info.size, info.y - p + info.size};
                quad[3].uv1 = {info.x + p, info.y - p + info.size};
                for (int k = 0; k < len && size_t(ch + k) < m_charVertex.size(); ++k) m_charVertex[size_t(ch + k)] = vh.currentVertCount();
                vh.AddUIVertexQuad(quad);
                i += 4 * len;
                continue;
            }
            const int t = i & 3;
            if (t == 0) {
                m_charVertex[size_t(ch)] = vh.currentVertCount();
                if (verts[size_t(i)].position.y < lineBottom) {
                    lineBottom = verts[size_t(i + 3)].position.y;
                    lineShift = nextShift;
                    nextShift = 0;
                }
            }
            quad[size_t(t)] = verts[size_t(i)];
            quad[size_t(t)].position.x -= lineShift;
            quad[size_t(t)].position *= unitsPerPixel;
            if (t == 3) vh.AddUIVertexQuad(quad);
            ++i;
        }
    }
    for (int& v : m_charVertex)
        if (v < 0) v = vh.currentVertCount();
}

void EmojiText::OnPointerClick(engine::PointerEventData& e) {
    glm::vec2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, e.pressEventCamera(), local))
        return;
    if (const HrefInfo* link = Widgets::HitHref(m_HrefInfos, local)) HrefClickAction(link->name);
}
