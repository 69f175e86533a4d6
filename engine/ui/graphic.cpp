/*
 * Turns UI elements into meshes on demand and decides whether a screen point may reach them.
 * Setters that affect the mesh or the material raise a dirty flag; an active graphic is then
 * queued in the world's CanvasRegistry, and Rebuild later fills a VertexHelper, lets the mesh
 * modifiers edit it and stores the result. Shadow and Outline are such modifiers: they unroll the
 * mesh into a triangle stream, add tinted copies and write it back. CacheCanvas, OnDisable and
 * OnDestroy keep m_canvas in step with the canvas's own record of its graphics. Cross-fades touch
 * only the renderer colour and so need no new mesh.
 */
#include "engine/ui/graphic.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// The default material of UI graphics, one per world.
struct UIDefaults : WorldService {
    Material material;
    UIDefaults() {
        material.SetName("Default UI Material");
        material.SetShaderName("UI/Default");
    }
};

}  // namespace

// Three numbers give alpha 1, not the fallback's alpha: [0.2, 0.4, 0.6] reads as (0.2, 0.4, 0.6,
// 1). An element that is not a number makes get throw.
Color ReadColorField(const nlohmann::json& j, Color fallback) {
    if (!j.is_array() || j.size() < 3) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
}

// ---- VertexHelper ----

VertexHelper::VertexHelper(const UIMesh& mesh) : m_verts(mesh.vertices), m_indices(mesh.indices) {}

void VertexHelper::Clear() {
    m_verts.clear();
    m_indices.clear();
}

// An index out of range leaves the caller's vertex as it was, so a caller that needs to know must
// compare with currentVertCount first.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    if (i >= 0 && size_t(i) < m_verts.size()) vertex = m_verts[size_t(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    if (i >= 0 && size_t(i) < m_verts.size()) m_verts[size_t(i)] = vertex;
}

void VertexHelper::AddVert(glm::vec3 position, Color32 color, glm::vec2 uv0, glm::vec2 uv1, glm::vec3 normal, glm::vec4 tangent) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    v.uv1 = uv1;
    v.normal = normal;
    v.tangent = tangent;
    m_verts.push_back(v);
}

// The indices count from the helper's first vertex and are not checked here; callers that append
// take currentVertCount before adding their vertices.
void VertexHelper::AddTriangle(int a, int b, int c) {
    m_indices.push_back(uint32_t(a));
    m_indices.push_back(uint32_t(b));
    m_indices.push_back(uint32_t(c));
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad) {
    int start = currentVertCount();
    for (const auto& v : quad) m_verts.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices) {
    // Taken before the insert, so the incoming indices stay relative to their own vertices: with 4
    // vertices already held, incoming index 2 becomes 6.
    uint32_t base = uint32_t(m_verts.size());
    m_verts.insert(m_verts.end(), verts.begin(), verts.end());
    for (int i : indices) m_indices.push_back(base + uint32_t(i));
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& verts) {
    uint32_t base = uint32_t(m_verts.size());
    m_verts.insert(m_verts.end(), verts.begin(), verts.end());
    for (uint32_t i = 0; i < verts.size(); ++i) m_indices.push_back(base + i);
}

// Unrolls shared vertices, so a quad of 4 vertices and 6 indices becomes 6 vertices. Each triangle
// can then be copied or moved without touching its neighbour. An index past the last vertex adds
// nothing.
void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(m_indices.size());
    for (uint32_t i : m_indices)
        if (i < m_verts.size()) stream.push_back(m_verts[i]);
}

void VertexHelper::FillMesh(UIMesh& mesh) const {
    mesh.vertices = m_verts;
    mesh.indices = m_indices;
}

// ---- Graphic ----

Graphic::Graphic() { AddKindBits(UIKind::Graphic); }

// Copies only the settings. The canvas link, mesh, running fade and queue state start fresh, and
// both dirty flags start on, so the copy registers itself and builds its own mesh.
Graphic::Graphic(const Graphic& o)
    : UIBehaviour(o), m_color(o.m_color), m_material(o.m_material), m_raycastTarget(o.m_raycastTarget) {}

// Takes the graphic off its canvas if OnDisable or OnDestroy has not already done so, since the
// canvas would otherwise be left with a pointer to a dead object.
Graphic::~Graphic() {
    if (m_canvas) m_canvas->RemoveGraphic(this);
}

RectTransform* Graphic::rectTransform() const { return RectTransform::Of(transform()); }

void Graphic::SetColor(const Color& c) {
    if (m_color == c) return;
    m_color = c;
    SetVerticesDirty();
}

void Graphic::SetRaycastTarget(bool on) {
    m_raycastTarget = on;
    CanvasRegistry::MarkDirty();
}

Material* Graphic::defaultMaterial() const { return &World::Current().Service<UIDefaults>().material; }

Material* Graphic::material() const { return m_material ? m_material.get() : defaultMaterial(); }

void Graphic::SetMaterial(Material* m) {
    if (m_material.get() == m) return;
    m_material = Ref<Material>(m);
    SetMaterialDirty();
}

// Finds the nearest active canvas, starting at the graphic's own object. An inactive graphic skips
// the search, so found stays null and the graphic leaves the canvas it was on.
void Graphic::CacheCanvas() {
    Canvas* found = nullptr;
    if (IsActive())
        for (Transform* t = transform(); t && !found; t = t->parent())
            for (auto& c : t->gameObject()->components())  // by kind bit: no cast per component and ancestor
                if ((c->kindBits() & UIKind::Canvas) && static_cast<Canvas*>(c.get())->isActiveAndEnabled()) {
                    found = static_cast<Canvas*>(c.get());
                    break;
                }
    // An unchanged canvas ends here, so repeated hierarchy callbacks do not add the graphic twice.
    if (found == m_canvas) return;
    if (m_canvas) m_canvas->RemoveGraphic(this);
    m_canvas = found;
    if (m_canvas) m_canvas->AddGraphic(this);
}

void Graphic::OnEnable() {
    CacheCanvas();
    // Changes made while the graphic was off raised flags but queued nothing, so everything is
    // marked again now.
    SetAllDirty();
}

void Graphic::OnDisable() {
    if (m_canvas) m_canvas->RemoveGraphic(this);
    m_canvas = nullptr;
    // Calls the rebuilder directly because SetLayoutDirty returns early once the graphic is no
    // longer active, and the layout still has to close the gap.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    CanvasRegistry::MarkDirty(this);
}

void Graphic::OnDestroy() {
    if (m_canvas) m_canvas->RemoveGraphic(this);
    m_canvas = nullptr;
}

void Graphic::OnRectTransformDimensionsChange() {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    SetVerticesDirty();
    // A resize made by the running layout pass must not ask for another one; the mesh still has to
    // follow the new size.
    if (!LayoutRebuilder::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// A graphic that is off is neither drawn nor hit, and switching it on marks it all dirty again:
// until then its flags are kept and nothing is queued or walked.
void Graphic::SetVerticesDirty() {
    m_vertsDirty = true;
    if (!IsActive()) return;
    QueueRebuild();
    CanvasRegistry::MarkDirty(this);
}

void Graphic::SetMaterialDirty() {
    m_materialDirty = true;
    if (!IsActive()) return;
    QueueRebuild();
}

void Graphic::QueueRebuild() {
    if (m_queued) return;  // already waiting: no need to find the registry again
    // Without a current world nothing is queued, but the dirty flag set by the caller remains.
    if (World* w = World::TryCurrent()) w->Service<CanvasRegistry>().QueueRebuild(this);
}

// Clears the material flag in any case, then builds a mesh only if the vertices are dirty. A
// material change alone therefore costs no new geometry.
void Graphic::Rebuild() {
    m_materialDirty = false;
    if (!m_vertsDirty) return;
    // Cleared before the mesh is built, so a SetVerticesDirty call made during the build is not
    // wiped out afterwards.
    m_vertsDirty = false;
    ++m_rebuilds;
    VertexHelper vh;
    OnPopulateMesh(vh);
    if (GameObject* go = gameObject())
        for (auto& c : go->components())
            if (auto* modifier = dynamic_cast<IMeshModifier*>(c.get())) {
                auto* b = dynamic_cast<Behaviour*>(c.get());
                // A modifier that is not a Behaviour has no enabled state and is always run. Each
                // modifier sees the output of the ones before it, so component order changes the
                // result.
                if (!b || b->isActiveAndEnabled()) modifier->ModifyMesh(vh);
            }
    vh.FillMesh(m_mesh);
    CanvasRegistry::MarkDirty(this);
}

// The default look is one quad over the rect, its corners listed clockwise from the bottom left,
// with texture coordinates running from 0 to 1.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
    Rect r = GetPixelAdjustedRect();
    Color32 c = Color32::From(m_color);
    vh.Clear();
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

// Walks from the graphic up through its ancestors and fails at the first filter that refuses the
// point. Filters that are Behaviours count only while active and enabled.
bool Graphic::Raycast(glm::vec2 sp, const Camera* cam) const {
    if (!isActiveAndEnabled()) return false;
    bool ignoreParentGroups = false;
    for (const Transform* t = transform(); t; t = t->parent()) {
        bool continueTraversal = true;
        for (auto& c : t->gameObject()->components()) {
            Component* comp = c.get();
            if (auto* canvas = dynamic_cast<Canvas*>(comp)) {
                // Ends the climb only after this object's remaining components are checked, so
                // filters beside the canvas still count.
                if (canvas->isActiveAndEnabled() && canvas->overrideSorting()) continueTraversal = false;
                continue;
            }
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(comp);
            if (!filter) continue;
            if (auto* b = dynamic_cast<Behaviour*>(comp); b && !b->isActiveAndEnabled()) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(comp)) {
                // Once a group has asked to ignore its parents, later groups are skipped, but
                // other kinds of filter still apply. The group that asked is itself tested below.
                if (ignoreParentGroups) continue;
                if (group->ignoreParentGroups()) ignoreParentGroups = true;
            }
            if (!filter->IsRaycastLocationValid(sp, cam)) return false;
        }
        if (!continueTraversal) break;
    }
    return true;
}

// Gives an empty rect without a RectTransform. Snapping to pixels needs a pixel-perfect canvas
// that is not in world space and has a nonzero scale; otherwise the plain rect is returned.
Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    if (!m_canvas || m_canvas->renderMode() == RenderMode::WorldSpace || m_canvas->scaleFactor() == 0 ||
        !m_canvas->pixelPerfect())
        return rt->rect();
    return RectTransformUtility::PixelAdjustRect(rt, m_canvas);
}

glm::vec2 Graphic::PixelAdjustPoint(glm::vec2 point) const {
    if (!m_canvas || m_canvas->renderMode() == RenderMode::WorldSpace || m_canvas->scaleFactor() == 0 ||
        !m_canvas->pixelPerfect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, transform(), m_canvas);
}

void Graphic::SetRendererColor(const Color& c) {
    m_rendererColor = c;
    CanvasRegistry::MarkDirty();
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
    // Channels not asked for keep their current value: from white, target (1, 0, 0, 0.5) with
    // useRGB alone gives (1, 0, 0, 1).
    Color to = m_rendererColor;
    if (useRGB) to = Color(target.r, target.g, target.b, to.a);
    if (useAlpha) to.a = target.a;
    // Drops any running fade first, so an immediate change below is not overwritten by the old one
    // on the next step.
    m_tween = Tween{};
    // Handling a duration of zero or less here also keeps StepTween from dividing by zero.
    if (duration <= 0 || to == m_rendererColor || !World::TryCurrent()) {
        SetRendererColor(to);
        return;
    }
    // Starts from the colour now shown, so interrupting a fade halfway causes no jump.
    m_tween = {true, m_rendererColor, to, duration, 0.0f, ignoreTimeScale, useAlpha, useRGB};
    CanvasRegistry::Get().AddTween(this);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The white is a filler: with useRGB false only the alpha is read.
    CrossFadeColor(Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::StepTween(float scaledDt, float unscaledDt) {
    if (!m_tween.active) return;
    m_tween.elapsed += m_tween.ignoreTimeScale ? unscaledDt : scaledDt;
    // With a duration of 0.4 and 0.1 elapsed, t is 0.25. The clamp stops a long frame from
    // overshooting the target.
    float t = std::clamp(m_tween.elapsed / m_tween.duration, 0.0f, 1.0f);
    SetRendererColor(Color::Lerp(m_tween.from, m_tween.to, t));
    if (t >= 1.0f) m_tween.active = false;
}

void Graphic::EnableRectClipping(const Rect& canvasRect) {
    m_rectClipping = true;
    m_clipRectCanvas = canvasRect;
    CanvasRegistry::MarkDirty();
}

void Graphic::DisableRectClipping() {
    m_rectClipping = false;
    CanvasRegistry::MarkDirty();
}

// Missing fields keep their present values. No flag is raised here: a new graphic starts dirty,
// and OnEnable marks everything again.
void Graphic::Deserialize(const nlohmann::json& f) {
    m_color = ReadColorField(f.value("color", nlohmann::json()), m_color);
    m_raycastTarget = f.value("raycastTarget", m_raycastTarget);
}

// ---- MaskableGraphic ----

void MaskableGraphic::SetMaskable(bool on) {
    if (m_maskable == on) return;
    m_maskable = on;
    SetMaterialDirty();
    CanvasRegistry::MarkDirty();
}

void MaskableGraphic::SetCulled(bool culled) {
    if (m_culled == culled) return;
    m_culled = culled;
    // Reached only on a real change, so listeners are not called each time the same state is set.
    onCullStateChanged.Invoke(culled);
}

Material* MaskableGraphic::materialForRendering() const { return material(); }

void MaskableGraphic::Deserialize(const nlohmann::json& f) {
    Graphic::Deserialize(f);
    m_maskable = f.value("maskable", m_maskable);
}

// ---- mesh effects ----

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

// The rebuild this asks for skips disabled modifiers, which is how the effect disappears from the
// mesh.
void BaseMeshEffect::OnDisable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDidApplyAnimationProperties() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Shadow::SetEffectColor(const Color& c) {
    effectColor = c;
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Shadow::SetEffectDistance(glm::vec2 d) {
    effectDistance = glm::clamp(d, glm::vec2(-600.0f), glm::vec2(600.0f));
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

// Indices are drawn in order, so the shadow takes the original's slot and the original goes to the
// end, on top. The range must lie within verts.
void Shadow::ApplyShadow(std::vector<UIVertex>& verts, Color32 color, size_t start, size_t end, glm::vec2 offset) const {
    verts.reserve(verts.size() + (end - start));
    for (size_t i = start; i < end; ++i) {
        UIVertex v = verts[i];
        verts.push_back(v);
        v.position.x += offset.x;
        v.position.y += offset.y;
        Color32 c = color;
        // Reads the slot before it is overwritten below, so this is still the original's alpha:
        // shadow alpha 128 over vertex alpha 128 gives 128 * 128 / 255 = 64.
        if (useGraphicAlpha) c.a = uint8_t(unsigned(c.a) * verts[i].color.a / 255u);
        v.color = c;
        verts[i] = v;
    }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    std::vector<UIVertex> verts;
    vh.GetUIVertexStream(verts);
    ApplyShadow(verts, Color32::From(effectColor), 0, verts.size(), effectDistance);
    vh.Clear();
    vh.AddUIVertexTriangleStream(verts);
}

void Shadow::Deserialize(const nlohmann::json& f) {
    effectColor = ReadColorField(f.value("effectColor", nlohmann::json()), effectColor);
    if (auto it = f.find("effectDistance"); it != f.end() && it->is_array() && it->size() >= 2)
        effectDistance = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    useGraphicAlpha = f.value("useGraphicAlpha", useGraphicAlpha);
}

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    std::vector<UIVertex> verts;
    vh.GetUIVertexStream(verts);
    size_t n = verts.size();
    Color32 c = Color32::From(effectColor);
    glm::vec2 d = effectDistance;
    const glm::vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    // Each pass works on the originals that the previous pass moved to the end. With n = 6, pass 0
    // handles 0 to 5 and puts the originals at 6 to 11, pass 1 handles those, and so on; the end
    // is 24 shadow vertices followed by the 6 originals. Tinting therefore never builds on an
    // earlier shadow.
    for (size_t k = 0; k < 4; ++k) ApplyShadow(verts, c, k * n, (k + 1) * n, offsets[k]);
    vh.Clear();
    vh.AddUIVertexTriangleStream(verts);
}

}  // namespace engine
