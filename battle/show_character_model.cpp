/*
 * Shows one character model at a time on a screen, turns a model by touch, swaps the textures of a
 * face and switches listed objects off at start. Turning takes two recognizers: one tracks whether
 * the touch began or moved onto the model and sets isOnGameObject, the other reports the pan,
 * which turns the model only while that flag is set. Expressions go from the data into a list,
 * from there into a map in Start, and are looked up in the map when a face changes.
 */
#include "battle/show_character_model.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "battle/show_ui_model.h"
#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/gesture/gesture.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "ui/ui_manager.h"
#include "world/doll_control.h"

using engine::GameObject;

engine::Ref<ShowCharacterModel> ShowCharacterModel::m_instance;

namespace {

// The types are registered as a side effect of initializing this constant, whose value is not
// read.
[[maybe_unused]] const bool g_characterModelTypes = [] {
    engine::ComponentTypes::Register<ZorblinRotateController>("ZorblinRotateController");
    engine::ComponentTypes::Register<RoleExpressionCtrl>("RoleExpressionCtrl");
    engine::ComponentTypes::Register<DisableGo>("DisableGo");
    return true;
}();

// Colliders are expected on a direct child of the model, so touches are compared by the collider's
// parent. A collider at the root of the scene gives null.
GameObject* ParentOf(const engine::RaycastHit& hit) {
    engine::Transform* parent = hit.collider ? hit.collider->transform()->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

}  // namespace

// ---- character screen ----

ShowCharacterModel* ShowCharacterModel::GetInst() {
    // Also makes a new instance when the earlier one has been destroyed, since the reference then
    // tests false.
    if (!m_instance) m_instance = engine::New<ShowCharacterModel>();
    return m_instance.get();
}

void ShowCharacterModel::ShowPlayerModel(const std::string& modelName, int32_t scale, const std::string& nodeName, engine::Transform* root) {
    if (!m_lastModelName.empty()) {
        // Only the name is compared: a call with the same model but another scale, node or root
        // changes nothing until HidePlayerModel has run.
        if (m_lastModelName == modelName) return;
        HidePlayerModel();
    }
    DollControl* doll = DollControl::CreateDollAsync(modelName, scale, nodeName, root, glm::vec3(0), glm::vec3(0), DollTypeEnum::UIShow,
                                                     false, true, false, [](DollControl*) {}, false, 500, 500);
    if (!doll) return;
    GameObject* node = doll->gameObject();
    node->transform()->SetLocalEulerAngles({0, 180, 0});
    node->transform()->SetLocalScale(glm::vec3(2.6f));
    FitUIDollNode(node, {0, -230, -200});
    m_dcModel = doll;
    // Stored only once the doll exists, so a failed creation can be tried again with the same
    // name.
    m_lastModelName = modelName;
}

void ShowCharacterModel::HidePlayerModel() {
    if (!m_dcModel) return;
    m_dcModel->Release();
    m_dcModel = nullptr;
    // Without this, showing the same model again would return early and leave the screen empty.
    m_lastModelName.clear();
}

// ---- turning by touch ----

ZorblinRotateController::ZorblinRotateController() = default;
// Copies the references and the setting but not the recognizers or the touch state. A clone makes
// its own recognizers in OnEnable; with shared ones, disabling the clone would take them away from
// the source as well.
ZorblinRotateController::ZorblinRotateController(const ZorblinRotateController& other)
    : engine::Behaviour(other), rotateGameObject(other.rotateGameObject), RTTextureObj(other.RTTextureObj), CanUICamera(other.CanUICamera) {}
ZorblinRotateController::~ZorblinRotateController() = default;

void ZorblinRotateController::OnEnable() {
    // The touch area is the screen size at the moment of enabling; a later change of size counts
    // from the next OnEnable.
    anyTouch = std::make_shared<engine::AnyTouchRecognizer>(
        engine::Rect(0, 0, float(engine::Screen::width()), float(engine::Screen::height())));
    // The callbacks hold this reference instead of a bare this and test it first, so one that
    // fires after the controller is destroyed does nothing.
    engine::Ref<ZorblinRotateController> self(this);
    // A touch enters the screen area where it begins; it is over once it leaves or ends.
    auto entered = [self](engine::TouchPadRecognizer& t) {
        if (self) self->OnTouchEntered(t);
    };
    auto left = [self](engine::TouchPadRecognizer&) {
        if (self) self->isOnGameObject = false;
    };
    anyTouch->OnBegan.Add(entered);
    anyTouch->OnEntered.Add(entered);
    anyTouch->OnExited.Add(left);
    anyTouch->OnEnded.Add(left);
    mPanRecognizer = std::make_shared<engine::PanRecognizer>(kMinPanCm);
    mPanRecognizer->OnRecognized.Add([self](engine::PanRecognizer& p) {
        if (self) self->OnPan(p);
    });
    engine::Gestures::Add(anyTouch);
    engine::Gestures::Add(mPanRecognizer);
}

void ZorblinRotateController::OnDisable() {
    // Taken out of the gesture system first, while the pointers used to find them are still valid.
    if (anyTouch) engine::Gestures::Remove(anyTouch.get());
    if (mPanRecognizer) engine::Gestures::Remove(mPanRecognizer.get());
    anyTouch.reset();
    mPanRecognizer.reset();
}

void ZorblinRotateController::OnTouchEntered(engine::TouchPadRecognizer& touch) {
    engine::Camera* main = engine::Camera::main();
    if (!main) return;
    const glm::vec3 screen(touch.position(), 0.0f);
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(main->ScreenPointToRay(screen), &hit)) {
        if (GameObject* parent = ParentOf(hit); parent && parent == rotateGameObject.get()) isOnGameObject = true;
        // Whatever the main camera's ray hits ends the search, so an object in the world in front
        // keeps the touch from reaching the UI camera. The flag is only set here; leaving or
        // ending the touch clears it.
        return;
    }
    if (!CanUICamera) return;
    engine::Camera* ui = UIManager::UICamera();
    if (ui && engine::Physics::Raycast(ui->ScreenPointToRay(screen), &hit)) {
        GameObject* parent = ParentOf(hit);
        // On the UI side a touch on the object that shows the model's picture counts as a touch on
        // the model itself.
        if (parent && (parent == rotateGameObject.get() || parent == RTTextureObj.get())) isOnGameObject = true;
    }
}

void ZorblinRotateController::OnPan(engine::PanRecognizer& pan) {
    if (pan.isOnUGUI() || !isOnGameObject || !rotateGameObject) return;
    engine::Transform* t = rotateGameObject->transform();
    const float degrees = pan.deltaMove().x * kDegreesPerUnit;
    // Multiplied from the right, the turn is about the model's own y axis, so a tilted model keeps
    // its tilt. Each pan step adds to the rotation already there.
    t->SetLocalRotation(t->localRotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
}

void ZorblinRotateController::Deserialize(const nlohmann::json& f) {
    if (f.contains("rotateGameObject")) rotateGameObject = engine::ReferenceField<GameObject>(f, "rotateGameObject");
    if (f.contains("RTTextureObj")) RTTextureObj = engine::ReferenceField<GameObject>(f, "RTTextureObj");
    CanUICamera = f.value("CanUICamera", CanUICamera);
}

// ---- expressions ----

void RoleExpressionCtrl::Start() {
    expDics.clear();
    // Of two entries with the same type the later one wins. SetExpression reads only this map, so
    // it finds nothing before Start and misses later changes to the list.
    for (const ExpressionData& e : expressions) expDics[e.expType] = e;
}

void RoleExpressionCtrl::SetExpression(RoleExpressionType type) {
    auto it = expDics.find(type);
    engine::Renderer* r = faceRoot ? faceRoot->GetComponent<engine::Renderer>() : nullptr;
    // A type without an entry leaves the face as it is.
    if (it == expDics.end() || !r) return;
    // This is the renderer's own copy of the material, so other renderers that share the original
    // keep their textures.
    engine::Material* m = r->material();
    if (!m) return;
    m->SetTexture("_MainTex", it->second.mainTex.get());
    m->SetTexture("_BumpMap", it->second.normalTex.get());
}

void RoleExpressionCtrl::OnGUI() {
    if (engine::GUI::Button(engine::Rect(10, 10, 160, 50), "Normal")) SetExpression(RoleExpressionType::Normal);
    if (engine::GUI::Button(engine::Rect(10, 70, 160, 50), "Smile")) SetExpression(RoleExpressionType::Smile);
}

void RoleExpressionCtrl::Deserialize(const nlohmann::json& f) {
    if (f.contains("faceRoot")) faceRoot = engine::ReferenceField<GameObject>(f, "faceRoot");
    auto it = f.find("expressions");
    if (it == f.end() || !it->is_array()) return;
    expressions.clear();
    for (const auto& e : *it) {
        // Reading a keyed value from something that is not an object would throw, so such elements
        // are skipped.
        if (!e.is_object()) continue;
        ExpressionData d;
        // Numbers outside the range are pulled to its ends: 7 becomes 1 and -3 becomes 0. A
        // missing type counts as 0.
        d.expType = RoleExpressionType(std::clamp(e.value("expType", 0), 0, 1));
        d.mainTex = engine::ReferenceField<engine::Texture>(e, "mainTex");
        d.normalTex = engine::ReferenceField<engine::Texture>(e, "normalTex");
        expressions.push_back(d);
    }
}

// ---- hidden at start ----

void DisableGo::Start() {
    // Entries can be null, when a reference is empty or its object is already gone.
    for (const auto& go : GameObjectList)
        if (go) go->SetActive(false);
}

void DisableGo::Deserialize(const nlohmann::json& f) {
    auto it = f.find("GameObjectList");
    if (it == f.end() || !it->is_array()) return;
    // An array in the data replaces the whole list; without one the present list stays.
    GameObjectList.clear();
    for (const auto& ref : *it)
        GameObjectList.emplace_back(static_cast<GameObject*>(engine::ResolveReference(ref, engine::AssetType::Of<GameObject>())));
}
