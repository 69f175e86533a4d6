#pragma once
// Graphics: the drawable UI elements. A graphic builds its mesh (OnPopulateMesh into a
// VertexHelper, then every enabled mesh modifier on its object in component order) when its
// vertices are dirty, at the canvas update of the frame; layout and material have their own
// dirty flags. Hit tests ask Raycast, which consults the raycast filters at and above the
// graphic (canvas groups, masks, filters of other components) up to an override-sorting canvas.
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/render/types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_event.h"

namespace engine {

class RectTransform;
class VertexHelper;

struct UIVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 0.0f, -1.0f};
    glm::vec4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
    Color32 color{255, 255, 255, 255};
    glm::vec2 uv0{0.0f};
    glm::vec2 uv1{0.0f};
    static UIVertex simpleVert() { return {}; }
};

// A mesh as the canvas keeps it: vertices and triangle indices.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
};

class VertexHelper {
public:
    VertexHelper() = default;
    explicit VertexHelper(const UIMesh& mesh);

    void Clear();
    int currentVertCount() const { return int(m_verts.size()); }
    int currentIndexCount() const { return int(m_indices.size()); }
    void PopulateUIVertex(UIVertex& vertex, int i) const;
    void SetUIVertex(const UIVertex& vertex, int i);
    void AddVert(glm::vec3 position, Color32 color, glm::vec2 uv0, glm::vec2 uv1 = {},
                 glm::vec3 normal = {0, 0, -1}, glm::vec4 tangent = {1, 0, 0, -1});
    void AddVert(const UIVertex& v) { m_verts.push_back(v); }
    void AddTriangle(int a, int b, int c);
    // Four vertices and the two triangles 0-1-2, 2-3-0.
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
    // Three vertices per triangle.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& verts);
    // The mesh as a triangle stream: one vertex per index.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    void FillMesh(UIMesh& mesh) const;

    const std::vector<UIVertex>& vertices() const { return m_verts; }
    const std::vector<uint32_t>& indices() const { return m_indices; }

private:
    std::vector<UIVertex> m_verts;
    std::vector<uint32_t> m_indices;
};

// A component that changes the mesh of the graphic on its object.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Graphic : public UIBehaviour {
public:
    Graphic();
    Graphic(const Graphic& other);
    ~Graphic() override;

    const Color& color() const { return m_color; }
    virtual void SetColor(const Color& c);
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on);
    // The material set on the graphic, or the default UI material.
    virtual Material* material() const;
    virtual void SetMaterial(Material* m);
    virtual Material* defaultMaterial() const;
    // What is drawn with: the material after the modifiers (masks) on the object.
    virtual Material* materialForRendering() const { return material(); }
    virtual const Texture* mainTexture() const { return nullptr; }

    Canvas* canvas() const { return m_canvas; }
    RectTransform* rectTransform() const;
    // Drawing index in its sorting group from the last canvas update; -1 when not drawn.
    int depth() const { return m_draw.depth; }
    const GraphicDrawState& drawState() const { return m_draw; }
    GraphicDrawState& mutableDrawState() { return m_draw; }

    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    bool verticesDirty() const { return m_vertsDirty; }
    bool materialDirty() const { return m_materialDirty; }
    // Builds the mesh now when its vertices are dirty.
    void Rebuild();
    const UIMesh& mesh() const { return m_mesh; }
    unsigned rebuildCount() const { return m_rebuilds; }

    // True when the screen point hits the graphic's rect area as far as the raycast filters
    // at and above it allow (not the rect test itself).
    virtual bool Raycast(glm::vec2 screenPoint, const Camera* eventCamera) const;
    virtual void SetNativeSize() {}
    Rect GetPixelAdjustedRect() const;
    glm::vec2 PixelAdjustPoint(glm::vec2 point) const;

    // The colour the renderer multiplies in (cross-fades change it, not the graphic's colour).
    const Color& rendererColor() const { return m_rendererColor; }
    void SetRendererColor(const Color& c);
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // Advances a running cross-fade (called by the canvas update).
    void StepTween(float scaledDt, float unscaledDt);
    bool tweening() const { return m_tween.active; }

    // Rect clipping set from outside (canvas space of the root canvas).
    void EnableRectClipping(const Rect& canvasRect);
    void DisableRectClipping();
    bool hasRectClipping() const { return m_rectClipping; }
    const Rect& rectClipping() const { return m_clipRectCanvas; }

    void Deserialize(const nlohmann::json& fields) override;

protected:
    virtual void OnPopulateMesh(VertexHelper& vh);
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformParentChanged() override { CacheCanvas(); }
    void OnCanvasHierarchyChanged() override { CacheCanvas(); }
    void OnDidApplyAnimationProperties() override { SetAllDirty(); }

    void CacheCanvas();

    Color m_color = Color::white();
    Ref<Material> m_material;
    bool m_raycastTarget = true;

private:
    void QueueRebuild();  // into the world's canvas registry, once until it rebuilds

    Canvas* m_canvas = nullptr;
    UIMesh m_mesh;
    bool m_vertsDirty = true;
    bool m_materialDirty = true;
    bool m_queued = false;
    unsigned m_rebuilds = 0;
    GraphicDrawState m_draw;
    Color m_rendererColor = Color::white();
    bool m_rectClipping = false;
    Rect m_clipRectCanvas;
    struct Tween {
        bool active = false;
        Color from, to;
        float duration = 0, elapsed = 0;
        bool ignoreTimeScale = false, useAlpha = true, useRGB = true;
    } m_tween;
    friend class CanvasRegistry;
    friend class Canvas;
};

// A graphic that masks and clip rects act on.
class MaskableGraphic : public Graphic {
public:
    MaskableGraphic() { AddKindBits(UIKind::MaskableGraphic); }
    MaskableGraphic(const MaskableGraphic& other) = default;
    bool maskable() const { return m_maskable; }
    void SetMaskable(bool on);
    // Set by a Mask on the same object.
    bool isMaskingGraphic = false;
    // The graphic lies wholly outside its clip rect (set by the canvas update).
    bool culled() const { return m_culled; }
    UIEvent<bool> onCullStateChanged;
    void SetCulled(bool culled);
    void RecalculateClipping() { CanvasRegistry::MarkDirty(); }
    void RecalculateMasking() { SetMaterialDirty(); }
    Material* materialForRendering() const override;

    void Deserialize(const nlohmann::json& fields) override;

protected:
    bool m_maskable = true;
    bool m_culled = false;
};

// Base of the mesh effects: changes the mesh of the graphic on its object; switching it on or
// off rebuilds that mesh.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
public:
    Graphic* graphic() const;

protected:
    BaseMeshEffect() = default;
    BaseMeshEffect(const BaseMeshEffect& other) = default;
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
};

// A copy of the mesh drawn beneath it, offset and tinted.
class Shadow : public BaseMeshEffect {
public:
    Color effectColor{0, 0, 0, 0.5f};
    glm::vec2 effectDistance{1.0f, -1.0f};
    bool useGraphicAlpha = true;

    void SetEffectColor(const Color& c);
    void SetEffectDistance(glm::vec2 d);
    void ModifyMesh(VertexHelper& vh) override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    // Appends shadow copies of verts[start, end) and moves the originals after them.
    void ApplyShadow(std::vector<UIVertex>& verts, Color32 color, size_t start, size_t end, glm::vec2 offset) const;
};

// Four shadows at the diagonal offsets.
class Outline : public Shadow {
public:
    void ModifyMesh(VertexHelper& vh) override;
};

// A colour field of a template ([r, g, b] or [r, g, b, a]); the fallback when it is not one.
Color ReadColorField(const nlohmann::json& value, Color fallback);

// Component types of the UI for templates and AddComponent by name (idempotent).
void RegisterUIComponentTypes();

}  // namespace engine
