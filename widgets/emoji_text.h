#pragma once
// Chat-line text: every emoji tag the emoji table knows ("[smile]": letters and figures in
// square brackets) is drawn as one square quad whose second texture coordinates address a cell
// of the emoji sheet, the tag's other characters closed up; with link handling on, link markup
// is reduced to its label and a tap on the label calls HrefClickAction with the target.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "widgets/href_markup.h"
#include "widgets/widget_delegate.h"

struct EmojiInfo {
    float x = 0;
    float y = 0;
    float size = 0;
    int32_t len = 0;
};

// The emoji table "ui/UIEmojiConfig", read once for the process.
class EmojiConfigUtils {
public:
    using Index = std::map<std::string, EmojiInfo, std::less<>>;
    static const Index& EmojiIndex();
    static void Clear() { emoji_index.reset(); }
    // Parses the table's JSON array (members "Key", "X", "Y", "Size"; numbers or texts).
    static Index Parse(const std::vector<uint8_t>& bytes);
    // Where the bytes come from: the resource manager's configuration loader unless replaced.
    using Loader = std::function<std::optional<std::vector<uint8_t>>(const std::string&)>;
    static Loader& Source();

private:
    static inline std::unique_ptr<Index> emoji_index;
};

class EmojiText : public engine::Text, public engine::IPointerClickHandler, public engine::ICanvasRaycastFilter {
public:
    using HrefInfo = Widgets::HrefInfo;

    EmojiText() = default;
    EmojiText(const EmojiText& other);

    Widgets::Delegate<const std::string&> HrefClickAction;
    bool IsHandleHref = false;

    const std::string& outputText() const { return m_OutputText; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }

    void SetVerticesDirty() override;
    float preferredWidth() const override;
    float preferredHeight() const override;
    void OnPointerClick(engine::PointerEventData& e) override;
    bool IsRaycastLocationValid(glm::vec2, const engine::Camera*) const override { return IsHandleHref; }
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void UpdateOutputText();
    void BuildEmojiMesh(engine::VertexHelper& vh, const std::vector<std::pair<int, EmojiInfo>>& tags);

    std::vector<HrefInfo> m_HrefInfos;
    std::string m_OutputText;
    std::vector<int> m_charVertex;  // first mesh vertex of each output character
};
