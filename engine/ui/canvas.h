#pragma once
// Canvases, their scaler and canvas groups, and the world's canvas registry.
//
// A root canvas drives its own rectangle: screen-space canvases cover the screen (overlay) or
// the camera's view at the plane distance (camera), sized screen pixels / scale factor; world
// space canvases are placed like any object. Each frame's layout phase (and
// Canvas::ForceUpdateCanvases) applies the scalers, rebuilds dirty layouts and meshes, and then
// walks every canvas in drawing order: each graphic gets its depth (drawing index in its sorting
// group), its group alpha and its clipping. World matrices and screen quads are worked out when
// drawing or hit tests first ask after a walk; when only poses changed, the groups stand, and
// when canvases came, went or changed inside, only their groups are keyed and walked again.
#include <glm/glm.hpp>

#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/world.h"

namespace engine {

class Camera;
class CanvasRegistry;
class Graphic;
class RectTransform;
class RectMask2D;
class Mask;
class ScreenProjector;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Where a sorting group draws: camera groups by camera depth before the overlay, then by sorting
// layer and order, then in the order the canvases were enabled.
struct CanvasSortKey {
    int overlay = 0;
    float depth = 0;
    int layer = 0;
    int order = 0;
    uint64_t seq = 0;
    bool operator<(const CanvasSortKey& o) const {
        return std::tie(overlay, depth, layer, order, seq) < std::tie(o.overlay, o.depth, o.layer, o.order, o.seq);
    }
    bool operator==(const CanvasSortKey&) const = default;
};

class Canvas : public UIBehaviour {
public:
    Canvas() { AddKindBits(UIKind::Canvas); }
    Canvas(const Canvas& other);
    ~Canvas() override;

    RenderMode renderMode() const;  // a nested canvas reports its root's
    void SetRenderMode(RenderMode mode);
    Camera* worldCamera() const { return rootCanvas()->camera(); }
    void SetWorldCamera(Camera* camera);
    float planeDistance() const { return m_planeDistance; }
    void SetPlaneDistance(float d);
    bool pixelPerfect() const;
    void SetPixelPerfect(bool on) { m_pixelPerfect = on; }
    float scaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float s);
    float referencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float v) { m_referencePixelsPerUnit = v; }

    // Sorting: a root canvas, or a nested one with override sorting, sorts on its own; a nested
    // one without inherits its parent canvas's layer and order.
    bool overrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool on);
    int sortingOrder() const;
    void SetSortingOrder(int order);
    int sortingLayerID() const;
    void SetSortingLayerID(int id);
    std::string sortingLayerName() const;
    void SetSortingLayerName(std::string_view name);
    // Position among the drawn sorting groups of the last canvas update (-1 when not drawn).
    int renderOrder() const;

    bool isRootCanvas() const { return parentCanvas() == nullptr; }
    Canvas* rootCanvas() const {
        const Canvas* c = this;
        while (Canvas* p = c->parentCanvas()) c = p;
        return const_cast<Canvas*>(c);
    }
    // The nearest enabled canvas above this one.
    Canvas* parentCanvas() const {
        if (m_parentHierarchyStamp == Transform::hierarchyStamp() && m_parentCanvasStamp == s_canvasStamp) return m_parent;
        return FindParentCanvas();
    }
    // This canvas draws as its own sorting group.
    bool isSortingGroup() const { return isRootCanvas() || m_overrideSorting; }
    RectTransform* rectTransform() const;
    // The root canvas's rectangle in screen pixels (camera or overlay).
    Rect pixelRect() const;

    // Applies scalers, layout and meshes, and refreshes drawing and hit-test state of every canvas.
    static void ForceUpdateCanvases();

    // Graphics that belong to this canvas (nearest enabled canvas above them).
    const std::vector<Graphic*>& graphics() const { return m_graphics; }
    void AddGraphic(Graphic* g);
    void RemoveGraphic(Graphic* g);

    // The raycast targets of this canvas as of CanvasRegistry::RefreshHits, in drawing order,
    // packed for hit tests: screen bounds first, the exact quad in the graphic's draw state.
    struct HitEntry {
        Rect bounds;
        Graphic* graphic;
        int depth;
        bool axisAligned;
    };
    const std::vector<HitEntry>& hitEntries() const { return m_hits; }

    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    // A canvas at or above this one was enabled or disabled: the parent canvas is looked up again,
    // and with it the group it draws in.
    void OnCanvasHierarchyChanged() override;

private:
    friend class CanvasRegistry;
    friend class CanvasWalker;
    friend class CanvasRenderer;
    std::vector<HitEntry> m_hits;
    void HierarchyChanged();
    // Drives the root rectangle from the screen or camera.
    void DriveRoot();

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Object> m_cameraRef;  // the camera, as a weak handle
    Camera* m_camera = nullptr;
    Camera* camera() const { return m_cameraRef ? m_camera : nullptr; }
    float m_planeDistance = 100.0f;
    // Placed by a camera of its own hierarchy, which then follows it (see DriveRoot).
    bool m_placedByOwnCamera = false;
    bool m_pixelPerfect = false;
    float m_scaleFactor = 1.0f;
    float m_referencePixelsPerUnit = 100.0f;
    bool m_overrideSorting = false;
    int m_sortingOrder = 0;
    int m_sortingLayerID = 0;
    // The render order as last found: for a drawn sorting group, where its group was when last
    // asked (checked against the registry's list before it is trusted).
    mutable int m_renderOrder = -1;
    // While it is one of the registry's drawn sorting groups: that registry, and its key there.
    CanvasRegistry* m_keyedBy = nullptr;
    CanvasSortKey m_key;
    uint64_t m_seq = 0;  // when it last came into the registry's list
    bool m_walkDirty = false;  // its group is walked again at the next walk
    int m_touchedAt = -1;  // its place in the registry's list of canvases changed since the last walk
    std::vector<Graphic*> m_graphics;
    // parentCanvas() as of the hierarchy and canvas stamps it was found at.
    mutable Canvas* m_parent = nullptr;
    mutable uint64_t m_parentHierarchyStamp = 0, m_parentCanvasStamp = 0;
    Canvas* FindParentCanvas() const;
    // The last parent canvas lookup still holds and found one.
    bool FoundNested() const {
        return m_parent && m_parentHierarchyStamp == Transform::hierarchyStamp() && m_parentCanvasStamp == s_canvasStamp;
    }
    bool m_registered = false;  // in the registry's list
    // Grows whenever a canvas is destroyed: with the transforms' hierarchy stamp it tells when a
    // canvas's parent canvas has to be looked up again. A canvas enabled or disabled makes only
    // the canvases at and below it look again (OnCanvasHierarchyChanged). Main thread.
    static inline uint64_t s_canvasStamp = 1;
};

class CanvasScaler : public UIBehaviour {
public:
    CanvasScaler() { AddKindBits(UIKind::CanvasScaler); }

    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    enum class Unit { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float referencePixelsPerUnit = 100.0f;
    float scaleFactor = 1.0f;  // constant pixel size
    glm::vec2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;  // 0 width, 1 height
    Unit physicalUnit = Unit::Points;
    float fallbackScreenDPI = 96.0f;
    float defaultSpriteDPI = 96.0f;
    float dynamicPixelsPerUnit = 1.0f;  // world space

    // Sets the canvas's scale factor and reference pixels per unit for the current screen.
    void Handle();
    // The scale factor of the scale-with-screen-size mode for a screen size.
    float ScreenSizeScale(glm::vec2 screen) const;

    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override { Handle(); }
    void OnDisable() override;
};

class CanvasGroup : public UIBehaviour, public ICanvasRaycastFilter {
public:
    CanvasGroup() { AddKindBits(UIKind::CanvasGroup); }

    float alpha() const { return m_alpha; }
    void SetAlpha(float a);
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    bool blocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool on);
    bool ignoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool on);

    // A raycast filter: the group lets hits through only while it blocks raycasts.
    bool IsRaycastLocationValid(glm::vec2, const Camera*) const override { return m_blocksRaycasts; }
    // Interaction allowed by every enabled group above the object (up to one that ignores its parents).
    static bool GroupsAllowInteraction(const GameObject* go);

    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }

private:
    void Changed();
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

// What the last canvas update found for one graphic.
struct GraphicDrawState {
    int depth = -1;                    // drawing index in its sorting group; -1 when not drawn
    std::array<glm::vec2, 4> screen{};  // corners in screen pixels: bottom-left, top-left, top-right, bottom-right
    bool axisAligned = false;           // screen quad is an upright rectangle
    bool inFront = true;                // in front of the camera
    float distance = 0;                 // along the camera's view (camera and world canvases)
    float alpha = 1;                    // product of the canvas group alphas
    bool clipped = false;               // a clip rect applies (RectMask2D or rect clipping)
    Rect clipRect;                      // in screen pixels
    std::vector<const Graphic*> stencils;  // masks (stencil) above, outermost first
    glm::mat4 localToWorld{1.0f};
};

// The world's canvases and the per-frame canvas update.
class CanvasRegistry : public WorldService {
public:
    CanvasRegistry();
    ~CanvasRegistry() override;
    static CanvasRegistry& Get() { return World::Current().Service<CanvasRegistry>(); }
    // Something that changes drawing or hit testing changed (cheap; the next query refreshes).
    static void MarkDirty();
    // The same for what the component changed in the groups it lies in: only those groups (the
    // canvases above it up to the nearest enabled sorting group, and past it when it is a canvas
    // itself) are walked again.
    static void MarkDirty(const Component* from);

    const std::vector<Canvas*>& canvases() const { return m_canvases; }
    void Add(Canvas* c);
    void Remove(Canvas* c);

    // Sorting groups in drawing order (world-space and camera groups first by camera, overlay
    // last), each with its graphics in drawing order.
    struct Group {
        Canvas* canvas = nullptr;
        std::vector<Graphic*> graphics;
        Canvas* root = nullptr;  // its root canvas (a change of it makes the next query walk again)
        // Where the graphics lie: the walked nodes that lead to a graphic (the group's canvas
        // first), each with its parent node, and each graphic's node. World matrices and screen
        // quads are worked out from them when asked for (Place): a canvas that only moved costs
        // nothing until it is drawn or hit-tested.
        struct Node {
            Transform* transform;
            uint32_t parent;
        };
        std::vector<Node> nodes;
        std::vector<uint32_t> graphicNodes;
        // A clip rect (or a graphic outside any canvas) lies in it: what is drawn depends on where
        // things are, so it is walked again and placed at once whenever anything moved.
        bool placedInWalk = false;
        // Some of its graphics belong to canvases inside it that sort with it.
        bool foreignGraphics = false;
        mutable uint64_t placedAt = 0;
    };
    // The sorting groups and their graphics' order, depth, alpha and masks (not yet placed).
    const std::vector<Group>& drawOrder();
    // Sets the world matrices and screen quads of a group of drawOrder() (GraphicDrawState's
    // localToWorld, screen, inFront, axisAligned) for the poses of now, once per walk.
    void Place(const Group& group);
    // Refreshes drawing and hit-test state now when anything changed since the last walk.
    void Refresh();
    // Refresh, every group placed, and every canvas's hit entries made for them.
    void RefreshHits();
    // The full update: scalers, root rects, layout, meshes, then the walk.
    void UpdateCanvases();
    unsigned walkCount() const { return m_walks; }
    // Graphics whose vertices are dirty, rebuilt at the next update.
    void QueueRebuild(Graphic* g);
    void AddTween(Graphic* g);

private:
    struct Keyed;
    friend class Canvas;
    using Projectors = std::vector<std::pair<const Camera*, ScreenProjector>>;
    // The frame's own update runs between activations (betweenActivations): every canvas that
    // went inactive has then left the list.
    void UpdateCanvases(bool betweenActivations);
    void Walk(bool betweenActivations);
    // Keys, walks and moves only the groups of the canvases changed since the last walk; false,
    // having changed nothing, when a change needs every canvas keyed again.
    bool WalkChanges(Projectors& projectors);
    static Keyed KeyOf(Canvas& c, const Canvas& root, int& layerId, int& layerValue);
    // Walks again the groups placed in every walk (their clip rects cull by places).
    void PlaceOnly(Projectors& projectors);
    // The changes since the last walk are being walked: later ones are for the next.
    void TakeChanges();
    // A drawn sorting group's place in the groups, by its key (-1 when it is none).
    int IndexOf(const Canvas& c) const;
    // Canvases added, marked, or moved in the canvas hierarchy since the last walk, by their
    // m_touchedAt (a gone one leaves a null).
    std::vector<Canvas*> m_touched;
    void Touch(Canvas* c);
    void Mark(Canvas* c);
    void Untouch(Canvas* c);
    std::vector<int> m_gone;  // groups whose canvas went since the last walk
    // A root came or went, or a canvas was destroyed: every canvas is keyed again.
    bool m_rekeyAll = true;
    uint64_t m_keyedCanvasStamp = 0;
    uint64_t m_seq = 0;  // canvases come into the list in this order
    size_t m_placedGroups = 0;  // groups placed in each walk (placedInWalk)
    // WalkChanges' working lists, kept for their storage.
    std::vector<Keyed> m_inserts;
    std::vector<int> m_removes, m_rewalks;
    std::vector<Group> m_fresh;
    // The root canvases, in the canvases' order: found again once canvases came or went, one was
    // destroyed or a parent changed.
    const std::vector<Canvas*>& Roots();
    std::vector<Canvas*> m_roots;
    bool m_rootsStale = true;
    uint64_t m_rootsHierarchyStamp = 0, m_rootsCanvasStamp = 0;
    // Walks one group from its canvas: placed as it goes when it has to be (placedInWalk).
    void WalkGroup(Group& group, Projectors& projectors);
    World::HookId m_hook = 0;
    std::vector<Ref<Graphic>> m_rebuildQueue;
    std::vector<Ref<Graphic>> m_tweening;
    std::vector<Canvas*> m_canvases;
    std::vector<Group> m_groups;
    bool m_dirty = true;
    bool m_groupsDirty = false;  // some groups are marked (Canvas::m_walkDirty) or canvases came or went
    uint64_t m_poseStamp = 0;  // transform poses at the last walk
    uint64_t m_siblingStamp = 0, m_hierarchyStamp = 0;  // sibling orders and parents at the last walk
    unsigned m_walks = 0;
    // The groups' keys as of the last full walk, and the ones being made: when only poses changed
    // and the keys stand, the groups stand too.
    std::vector<Keyed> m_keyed, m_keying;
    std::vector<Canvas*> m_unkeyed;  // during a walk: the canvases keying passed over (no sorting groups, or off)
    // The roots of the keyed groups, with the camera and camera depth their keys took: while these
    // stand and no canvas was marked, came, went, or was activated or deactivated, the keys stand
    // too and are not worked out again canvas by canvas.
    struct KeyedRoot {
        const Canvas* root;
        const Camera* camera;
        float depth;
    };
    std::vector<KeyedRoot> m_keyedRoots, m_keyingRoots;
    uint64_t m_keyedActivation = 0;
    bool KeyedRootsStand() const;
    uint64_t m_generation = 0;  // walks so far: a group placed at the current one is up to date
    uint64_t m_hitsAt = 0;      // the walk the canvases' hit entries were made at
    std::vector<const Graphic*> m_stencils;
    // Objects with a canvas that a change inside them stopped at since the last walk (MarkDirty).
    std::vector<Ref<GameObject>> m_crossed;
    void Cross(const GameObject& go);
    std::vector<glm::mat4> m_worlds;
};

}  // namespace engine
