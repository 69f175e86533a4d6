/*
 * Keeps a growing list of image places and gives each byte of a string one of them. SetValue
 * assigns the sprites, and Layout derives positions and total width from the sprites present at
 * that moment. Since sprites may arrive late, Layout runs at the end of SetValue and again from
 * each sprite's callback.
 */
#include "widgets/ui_image_text.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "ui/ui_tools.h"

void UIImageText::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    if (f.contains("RawImg")) RawImg = engine::Ref<engine::Image>(engine::ReferenceField<engine::Image>(f, "RawImg"));
    _zeroSpriteId = f.value("_zeroSpriteId", _zeroSpriteId);
    _atlasType = UIConfigTypeEnum(std::clamp(f.value("_atlasType", int(_atlasType)), 0, 3));
    _spacing = f.value("_spacing", _spacing);
}

void UIImageText::Prepare() {
    // Both Awake and SetValue come through here, in either order; a set _rectTrans keeps the
    // template from being added twice.
    if (_rectTrans) return;
    if (RawImg) _imgs.push_back(RawImg);
    _rectTrans = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
}

// With _zeroSpriteId 100, '7' shows sprite 107 and '.' (46 against 48) sprite 98.
void UIImageText::SetValue(const std::string& value) {
    Prepare();
    const size_t n = value.size();
    _shown = 0;
    // Runs past the string's end to hide places left from a longer value, which stay for reuse.
    for (size_t i = 0; i < std::max(n, _imgs.size()); ++i) {
        if (i >= n) {
            if (_imgs[i]) _imgs[i]->gameObject()->SetActive(false);
            continue;
        }
        if (i >= _imgs.size()) {
            if (!RawImg) break;
            engine::GameObject* copy = engine::Instantiate(RawImg->gameObject(), transform(), false);
            _imgs.emplace_back(copy->GetComponent<engine::Image>());
        }
        _shown = i + 1;
        engine::Image* img = _imgs[i].get();
        if (!img) continue;
        if (!img->gameObject()->activeSelf()) img->gameObject()->SetActive(true);
        // Sprites arrive later when their bundle is not loaded yet (the first number a client
        // shows): the row is laid out again then, or its places would stay 0 wide.
        UITools::SetImageSpriteWithCallback(img, int32_t(_atlasType), int32_t(uint8_t(value[i])) - Zero + _zeroSpriteId,
                                            [self = engine::Ref<UIImageText>(this)] {
                                                if (self) self->Layout();
                                            });
    }
    Layout();
}

void UIImageText::Layout() {
    float inset = 0;
    for (size_t i = 0; i < _shown && i < _imgs.size(); ++i) {
        engine::Image* img = _imgs[i].get();
        if (!img) continue;
        const float width = img->preferredWidth();
        img->rectTransform()->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Left, inset, width);
        inset += width + _spacing;
    }
    // Takes off the gap after the last place: widths 20, 10 and 20 with spacing 2 start at 0, 22
    // and 34 and end at 56, giving 54.
    if (_rectTrans) _rectTrans->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, inset - _spacing);
}

void UIImageText::SetSprite(int32_t spriteId) {
    if (!RawImg) return;
    // Sized again when a sprite still to come arrives, so the icon takes that sprite's size.
    UITools::SetImageSpriteWithCallback(RawImg.get(), int32_t(_atlasType), spriteId, [img = RawImg] {
        if (img) img->SetNativeSize();
    });
    RawImg->SetNativeSize();
}
