#pragma once
// Masks: Mask clips the graphics below it to its own graphic's shape (a stencil; with
// showMaskGraphic off the mask graphic itself is not drawn); RectMask2D clips them to its
// rectangle and culls those wholly outside. Both refuse hits outside their area.
#include "engine/render/types.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Graphic;
class RectTransform;

class Mask : public UIBehaviour, public ICanvasRaycastFilter {
public:
    Mask() { AddKindBits(UIKind::Mask); }
    bool showMaskGraphic() const { return m_showMaskGraphic; }
    void SetShowMaskGraphic(bool on);
    Graphic* graphic() const;
    RectTransform* rectTransform() const;
    // Enabled, active and with a graphic to mask with.
    bool MaskEnabled() const;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) const override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_showMaskGraphic = true;
};

class RectMask2D : public UIBehaviour, public ICanvasRaycastFilter {
public:
    RectMask2D() { AddKindBits(UIKind::RectMask2D); }
    RectTransform* rectTransform() const;
    // The clip rectangle in the root canvas's space.
    Rect canvasRect() const;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
