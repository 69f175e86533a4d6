#pragma once
// Notice text with inline images and links: each "<quad name=N size=S width=W />" tag reserves a
// placeholder that a pooled child image covers, showing the Icon sprite whose asset name is N;
// link markup is reduced to its label and a tap on it raises onHrefClick with the target and
// calls luaFunction (target, box centre, world point, rectangle centre).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "widgets/href_markup.h"
#include "widgets/widget_delegate.h"

class TextPic : public engine::Text, public engine::IPointerClickHandler {
public:
    using HrefInfo = Widgets::HrefInfo;
    using HrefClickEvent = engine::UIEvent<const std::string&>;

    TextPic() = default;
    TextPic(const TextPic& other);

    HrefClickEvent m_OnHrefClick;
    HrefClickEvent& onHrefClick() { return m_OnHrefClick; }
    Widgets::Delegate<const std::string&, glm::vec2, glm::vec3, glm::vec2> luaFunction;

    const std::string& outputText() const { return m_OutputText; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
    const std::vector<engine::Ref<engine::Image>>& imagesPool() const { return m_ImagesPool; }

    void SetVerticesDirty() override;
    float preferredWidth() const override;
    float preferredHeight() const override;
    void OnPointerClick(engine::PointerEventData& e) override;

    // The id of the UI table entry with that asset name (the UI manager's name index unless
    // replaced).
    using IconLookup = std::function<std::optional<int32_t>(const std::string& assetName)>;
    static IconLookup& IconSource();

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void UpdateQuadImage();

    std::vector<engine::Ref<engine::Image>> m_ImagesPool;
    std::vector<int32_t> m_ImagesVertexIndex;
    std::string m_OutputText;
    std::vector<HrefInfo> m_HrefInfos;
};
