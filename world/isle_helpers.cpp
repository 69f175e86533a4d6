/*
 * Lends out pooled pointer objects, reports cell scrolling, and projects points onto a camera's
 * near plane. UIIsleCtrl builds its pool and its scroll listener in Awake, so GetPointer gives
 * null before then. CameraNearPlane keeps the plane of the last SetCamera call, which must come
 * before ProjectPoint.
 */
#include "world/isle_helpers.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/render/camera.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"

// The copy takes over the references only; its pool and scroll listener come from its own Awake.
UIIsleCtrl::UIIsleCtrl(const UIIsleCtrl& o)
    : engine::Behaviour(o), _pointerParent(o._pointerParent), _pointerPrefab(o._pointerPrefab), _cellScroll(o._cellScroll) {}

UIIsleCtrl::~UIIsleCtrl() {
    // The listener captures this, so it must not outlive the object.
    if (auto* scroll = _cellScroll.get()) scroll->onValueChanged.RemoveListener(m_scrollListener);
}

void UIIsleCtrl::Awake() {
    _pointerPool = std::make_unique<GameBase::GameObjectPool>(
        "_", _pointerPrefab.get(), 2, [](engine::GameObject* go) { go->transform()->SetLocalScale({1, 1, 1}); }, false,
        _pointerParent.get(), false);
    if (auto* scroll = _cellScroll.get())
        m_scrollListener = scroll->onValueChanged.AddListener([this](glm::vec2) {
            if (CellScrolledAction) CellScrolledAction();
        });
}

engine::GameObject* UIIsleCtrl::GetPointer() {
    engine::GameObject* pointer = _pointerPool ? _pointerPool->Spawn(glm::vec3(0.0f), glm::quat(1, 0, 0, 0)) : nullptr;
    if (pointer) pointer->SetActive(true);
    return pointer;
}

void UIIsleCtrl::ReleasePointer(engine::GameObject* pointer) {
    if (_pointerPool) _pointerPool->UnSpawn(pointer);
}

void UIIsleCtrl::Deserialize(const nlohmann::json& f) {
    if (f.contains("_pointerParent")) _pointerParent = engine::ReferenceField<engine::Transform>(f, "_pointerParent");
    if (f.contains("_pointerPrefab")) _pointerPrefab = engine::ReferenceField<engine::GameObject>(f, "_pointerPrefab");
    if (f.contains("_cellScroll")) _cellScroll = engine::ReferenceField<engine::ScrollRect>(f, "_cellScroll");
}

void UIIsleCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(_pointerParent);
    map.Remap(_pointerPrefab);
    map.Remap(_cellScroll);
}

void CameraNearPlane::SetCamera(const engine::Camera& camera) {
    Forward = camera.transform()->forward();
    // The plane faces along the view, one near-clip distance ahead of the camera.
    Center = camera.transform()->position() + Forward * camera.nearClipPlane();
    NearPlane = engine::Plane(Forward, Center);
    _projectRay.direction = Forward;
}

bool CameraNearPlane::ProjectPoint(const glm::vec3& point, glm::vec3& projected) {
    projected = glm::vec3(0.0f);
    _projectRay.origin = point;
    float enter = 0;
    // With the plane at z = 0.3 facing +z, the point (2, 1, -5) travels 5.3 and lands on (2, 1,
    // 0.3). A point on or past the plane fails and leaves projected at zero.
    if (!NearPlane.Raycast(_projectRay, enter) || enter <= 0) return false;
    projected = _projectRay.GetPoint(enter);
    return true;
}

void DungeonMapPect::Deserialize(const nlohmann::json& f) { m_AreaPect = engine::NumberOr(f, "m_AreaPect", m_AreaPect); }
