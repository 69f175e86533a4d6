#pragma once
// A number (or any short string) drawn as a row of sprite images: each character shows the
// sprite whose id in a UI sprite table is its code's offset from "0" plus the id of "0". Places
// are cloned from the template image as needed, never destroyed, and laid out left to right,
// again whenever one of their sprites arrives (a single sprite is sized to it then).
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_manager.h"

class UIImageText : public engine::Behaviour {
public:
    static constexpr char Zero = '0';
    engine::Ref<engine::Image> RawImg;
    int32_t _zeroSpriteId = 0;
    UIConfigTypeEnum _atlasType = UIConfigTypeEnum::UIOther;
    float _spacing = 0;

    void SetValue(const std::string& value);
    void SetValue(int value) { SetValue(std::to_string(value)); }
    void SetSprite(int32_t spriteId);
    const std::vector<engine::Ref<engine::Image>>& places() const { return _imgs; }

    void Awake() override { Prepare(); }
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(RawImg); }

private:
    void Prepare();
    // The shown places left to right, each as wide as its present sprite.
    void Layout();
    std::vector<engine::Ref<engine::Image>> _imgs;
    size_t _shown = 0;  // places the value uses
    engine::Ref<engine::RectTransform> _rectTrans;
};
