#pragma once
// A drop-down: a caption showing the chosen option and, on a click, a list of all options made
// from its template (an inactive rect holding an item toggle with its label), drawn above
// everything with a blocker behind it; picking an item sets the value, clicking the blocker or
// cancelling closes the list.
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    struct OptionData {
        std::string text;
        Ref<Sprite> image;
    };

    Dropdown() = default;
    Dropdown(const Dropdown& other);
    ~Dropdown() override;

    RectTransform* templateRect() const { return m_template.get(); }
    void SetTemplate(RectTransform* t) { m_template = Ref<RectTransform>(t); }
    Text* captionText() const { return m_captionText.get(); }
    void SetCaptionText(Text* t);
    Image* captionImage() const { return m_captionImage.get(); }
    void SetCaptionImage(Image* i);
    Text* itemText() const { return m_itemText.get(); }
    void SetItemText(Text* t) { m_itemText = Ref<Text>(t); }
    Image* itemImage() const { return m_itemImage.get(); }
    void SetItemImage(Image* i) { m_itemImage = Ref<Image>(i); }

    const std::vector<OptionData>& options() const { return m_options; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& options);
    void ClearOptions();
    int value() const { return m_value; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void RefreshShownValue();
    UIEvent<int> onValueChanged;

    void Show();
    void Hide();
    bool IsExpanded() const { return bool(m_list); }
    GameObject* list() const { return m_list.get(); }

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnCancel(BaseEventData& e) override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnDisable() override;

private:
    void Set(int v, bool notify);
    void OnSelectItem(int index);

    Ref<RectTransform> m_template;
    Ref<Text> m_captionText, m_itemText;
    Ref<Image> m_captionImage, m_itemImage;
    std::vector<OptionData> m_options;
    int m_value = 0;
    Ref<GameObject> m_list, m_blocker;
};

}  // namespace engine
