#pragma once
// Image (a sprite drawn simple, nine-sliced, tiled or filled) and RawImage (a texture with a uv
// rect). Tiled images repeat the sprite (its middle, when it has borders, which are sliced) at
// its own size from the bottom-left; radial fills cut a pie from their origin, clockwise or not.
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

class Image : public MaskableGraphic, public ILayoutElement, public ICanvasRaycastFilter {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    Image() = default;
    Image(const Image& other) = default;

    Sprite* sprite() const { return m_sprite.get(); }
    void SetSprite(Sprite* s);
    Sprite* overrideSprite() const { return m_override ? m_override.get() : m_sprite.get(); }
    void SetOverrideSprite(Sprite* s);
    Type type() const { return m_type; }
    void SetType(Type t);
    bool preserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool on);
    bool fillCenter() const { return m_fillCenter; }
    void SetFillCenter(bool on);
    FillMethod fillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod m);
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float a);
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial 90: the corner, 0 bottom-left,
    // 1 top-left, 2 top-right, 3 bottom-right; radial 180: the edge, 0 bottom, 1 left, 2 top,
    // 3 right; radial 360: the edge the fill starts towards, 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int o);
    bool fillClockwise() const { return m_fillClockwise; }
    void SetFillClockwise(bool on);
    float alphaHitTestMinimumThreshold = 0;

    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    bool hasBorder() const;
    const Texture2D* mainTexture() const override;
    void SetNativeSize() override;

    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float preferredWidth() const override;
    float preferredHeight() const override;
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) const override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    Rect DrawingRect() const;
    void Simple(VertexHelper& vh) const;
    void Sliced(VertexHelper& vh) const;
    void Tiled(VertexHelper& vh) const;
    void Filled(VertexHelper& vh) const;
    void RadialFilled(VertexHelper& vh) const;

    Ref<Sprite> m_sprite, m_override;
    Type m_type = Type::Simple;
    bool m_preserveAspect = false;
    bool m_fillCenter = true;
    FillMethod m_fillMethod = FillMethod::Radial360;
    float m_fillAmount = 1.0f;
    int m_fillOrigin = 0;
    bool m_fillClockwise = true;
};

class RawImage : public MaskableGraphic {
public:
    RawImage() = default;
    RawImage(const RawImage& other) = default;
    // Any texture: a picture, or the target of a camera.
    Texture* texture() const { return m_texture.get(); }
    void SetTexture(Texture* t);
    Rect uvRect() const { return m_uvRect; }
    void SetUVRect(const Rect& r);
    const Texture* mainTexture() const override { return m_texture.get(); }
    void SetNativeSize() override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    Ref<Texture> m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace engine
