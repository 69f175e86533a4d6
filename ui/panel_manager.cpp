/*
 * Opens and closes UI panels, at most one registered per path. CreatePanel loads a template, at
 * once when local and asynchronously otherwise, then InstantiateObject refuses a path already
 * registered or has MakePanel build, register and fit the panel before the opener's callback runs.
 * ClosePanelUI goes the other way, from the object to its path, and gives back the loaded
 * resource. All of it shares one static registry, whose two maps must change together.
 */
#include "ui/panel_manager.h"

#include <exception>

#include "core/debug_log.h"
#include "engine/log.h"
#include "engine/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "resources/resource_manager.h"
#include "ui/lua_behaviour.h"
#include "ui/my_component_ctrl.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

void AutoAdjustAllScreen::Deserialize(const nlohmann::json& fields) {
    // A missing or non-integer value keeps the current alignment. The number is not range-checked
    // here; FitWideScreen leaves a child with an unknown value as it is.
    if (auto it = fields.find("Align"); it != fields.end() && it->is_number_integer()) Align = AllScreenAlignment(it->get<int32_t>());
}

namespace ClientFramework {

namespace {

struct Registry {
    engine::Ref<PanelManager> instance;
    engine::Ref<engine::GameObject> parent;
    std::map<std::string, engine::Ref<engine::GameObject>> byName;  // m_PanelNameToObject
    std::map<int, std::string> byObject;                           // m_PanelObjectToName, by instance id
};

Registry& State() {
    static Registry registry;
    return registry;
}

[[maybe_unused]] const bool g_panelsReset = engine::World::AddProcessReset([] { PanelManager::ResetAll(); });

constexpr float kStripWidth = 1500.0f;

// The text after the last "/", every ".velt3d" taken out.
std::string ShortName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string ext = ".velt3d";
    // Each search starts again from the front, so repeated endings go too: "UI/Shop.velt3d.velt3d"
    // becomes "Shop".
    for (size_t at; (at = name.find(ext)) != std::string::npos;) name.erase(at, ext.size());
    return name;
}

}  // namespace

// Only forgets the handles and names; no panel is destroyed here.
void PanelManager::ResetAll() { State() = Registry{}; }

PanelManager* PanelManager::GetInst(engine::GameObject* root) {
    Registry& s = State();
    // root counts only while no manager exists: it becomes the host, or a new "_PanelManager"
    // object does when it is null. A destroyed manager reads as absent and is made anew on the
    // next call.
    if (!s.instance) {
        RegisterUIFrameworkTypes();
        s.instance = MyComponentCtrl::Attach<PanelManager>("_PanelManager", false, root, true, true);
        if (!Parent()) DebugLog::LogErrorFormat("PanelManager Error: Parent = null");
    }
    return s.instance.get();
}

engine::GameObject* PanelManager::Parent() {
    Registry& s = State();
    if (!s.parent) {
        // UIManager is brought up before the tag search. The result is cached as a handle, so a
        // root that was destroyed, or not found, is searched for again on the next call.
        UIManager::GetInst();
        s.parent = engine::GameObject::FindWithTag("GUIRoot");
    }
    return s.parent.get();
}

engine::Camera* PanelManager::UICamera() {
    UIManager::GetInst();
    return UIManager::UICamera();
}

engine::GameObject* PanelManager::FindPanel(const std::string& path) {
    auto it = State().byName.find(path);
    return it == State().byName.end() ? nullptr : it->second.get();
}

size_t PanelManager::PanelCount() { return State().byName.size(); }

// ---------------- opening ----------------

void PanelManager::CreatePanel(const std::string& path, PanelCallback callback, bool fromLocal) {
    LoadPrefab(
        path, [path, fromLocal, callback = std::move(callback)](engine::GameObject* prefab) { InstantiateObject(prefab, path, callback, fromLocal); },
        fromLocal);
}

void PanelManager::CreatePanel(const std::string& path, const engine::lua::LuaFunction& fn, const engine::lua::LuaTable& self) {
    CreatePanel(
        path,
        [fn, self](engine::GameObject* panel) {
            // The panel has its own sorting canvas and raycaster before the script function runs,
            // so the script can rely on both.
            auto* canvas = panel->GetComponent<engine::Canvas>();
            if (!canvas) canvas = panel->AddComponent<engine::Canvas>();
            canvas->SetOverrideSorting(true);
            if (!panel->GetComponent<engine::GraphicRaycaster>()) panel->AddComponent<engine::GraphicRaycaster>();
            if (fn.valid()) fn.Call(self, panel);
        },
        false);
}

void PanelManager::LoadPrefab(const std::string& path, PanelCallback callback, bool local) {
    // The local branch calls back before CreatePanel returns; the other calls back when the load
    // arrives. A failed load never reaches the callback, so an opener is not told of it.
    if (local) {
        engine::GameObject* prefab = ResourceManager::LoadPrefabFromResource(path);
        if (!prefab) {
            engine::Log::Error("PanelManager::LoadPrefab::InvalidPrefab, path=" + path + ", local=True");
            return;
        }
        callback(prefab);
        return;
    }
    ResourceManager::LoadPrefabAsync(path, [callback = std::move(callback)](engine::Object* arrived) {
        // Anything but an object template makes nothing.
        if (auto* prefab = dynamic_cast<engine::GameObject*>(arrived)) callback(prefab);
    });
}

void PanelManager::InstantiateObject(engine::GameObject* prefab, const std::string& path, const PanelCallback& callback, bool local) {
    // Tested after loading, not when requested: two requests for one path may both load, and the
    // second to arrive is refused here without its callback being called.
    if (State().byName.contains(path)) {
        engine::Log::Error(prefab->name() + " panel has existed that can NOT create again");
        // The refused load gives back what it took, so the open panel's close frees the bundle.
        if (!local) ResourceManager::ReleaseResource(path);
        return;
    }
    engine::GameObject* panel = MakePanel(prefab, path);
    if (callback) {
        // The panel is already registered, so the opener may find or close it by now. If the
        // opener throws, the error is logged and the panel stays open.
        try {
            callback(panel);
        } catch (const std::exception& e) {
            engine::Log::Error("[PanelManager] the opener of " + path + " failed: " + e.what());
        }
    }
}

engine::GameObject* PanelManager::MakePanel(engine::GameObject* prefab, const std::string& path) {
    engine::GameObject* panel = engine::Instantiate(prefab);
    panel->SetActive(true);
    Registry& s = State();
    // Both entries are written together: byName serves the duplicate test and FindPanel, byObject
    // lets ClosePanelUI get from the object back to its path.
    s.byName[path] = panel;
    s.byObject[panel->GetInstanceID()] = path;
    panel->SetName(ShortName(path));
    panel->SetLayer(engine::LayerMask::NameToLayer("UI"));
    engine::GameObject* parent = Parent();
    panel->transform()->SetParent(parent ? parent->transform() : nullptr, true);
    // Scale and position are set after parenting, so whatever the new parent made of them is
    // overwritten.
    panel->transform()->SetLocalScale({1, 1, 1});
    panel->transform()->SetLocalPosition({0, 0, 0});
    if (auto* rect = dynamic_cast<engine::RectTransform*>(panel->transform())) {
        // The size is reset before fitting, since FitWideScreen may then set the panel's width
        // itself.
        rect->SetSizeDelta({0, 0});
        FitWideScreen(panel);
    }
    if (!panel->GetComponent<LuaBehaviour>()) panel->AddComponent<LuaBehaviour>();
    return panel;
}

float PanelManager::WideScreenInset(int width, int height) {
    // The height test also guards the division. A ratio of exactly 2 gives no inset: 1920x1080
    // returns 0, while 2400x1080 is about 2.22 and goes on.
    if (height <= 0 || float(width) / float(height) <= 2.0f) return 0;
    // For 2400x1080 the excess over twice the height is 240 pixels, half of it 120, and 120 * 750
    // / 1080 gives about 83.3 for each side.
    return (float(width - 2 * height) * 0.5f * 750.0f) / float(height);
}

void PanelManager::FitWideScreen(engine::GameObject* panel) {
    float inset = WideScreenInset(engine::Screen::width(), engine::Screen::height());
    if (inset <= 0) return;
    // The cast is unchecked; MakePanel calls this only after its own test for a RectTransform.
    auto* rect = static_cast<engine::RectTransform*>(panel->transform());
    rect->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Left, inset, kStripWidth);
    // Marked children undo the inset on their side, inactive ones included. With an inset of 83.3,
    // LEFT shifts a child 83.3 to the left at the same width, and LEFT_AND_RIGHT widens it by
    // 166.6.
    for (AutoAdjustAllScreen* adjust : panel->GetComponentsInChildren<AutoAdjustAllScreen>(true)) {
        auto* child = dynamic_cast<engine::RectTransform*>(adjust->transform());
        if (!child) continue;
        glm::vec2 min = child->offsetMin(), max = child->offsetMax();
        switch (adjust->Align) {
            case AllScreenAlignment::LEFT:
                min.x -= inset;
                max.x -= inset;
                break;
            case AllScreenAlignment::RIGHT:
                min.x += inset;
                max.x += inset;
                break;
            case AllScreenAlignment::LEFT_AND_RIGHT:
                min.x -= inset;
                max.x += inset;
                break;
            default:
                // This continues the for loop, so the offsets are not written back.
                continue;
        }
        child->SetOffsetMin(min);
        child->SetOffsetMax(max);
    }
}

// ---------------- closing ----------------

void PanelManager::ClosePanelUI(engine::GameObject* panel, bool local) {
    if (!panel) return;
    Registry& s = State();
    if (auto it = s.byObject.find(panel->GetInstanceID()); it != s.byObject.end()) {
        // Copied because erasing the entry destroys the string that the next two steps need.
        std::string path = it->second;
        s.byObject.erase(it);
        s.byName.erase(path);
        // local must match how the panel was opened: only the asynchronous load is paired with a
        // release. An unregistered panel skips this block and is just destroyed.
        if (!local) ResourceManager::ReleaseResource(path);
    }
    engine::Destroy(panel);
}

void PanelManager::Clear() {
    Registry& s = State();
    for (auto& [path, panel] : s.byName)
        if (panel) engine::Destroy(panel.get());
    s.byName.clear();
    s.byObject.clear();
}

}  // namespace ClientFramework
