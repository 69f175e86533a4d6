#include "login/login_scene_ctrl.h"

#include "core/debug_log.h"
#include "engine/assets/template.h"

namespace {
engine::Ref<LoginSceneCtrl> g_sceneCtrl;

void ReadGroup(const nlohmann::json& fields, const char* key, std::vector<engine::Ref<engine::GameObject>>& out) {
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_array()) return;
    out.clear();
    for (const auto& entry : *it)
        out.emplace_back(static_cast<engine::GameObject*>(engine::ResolveReference(entry, engine::AssetType::Of<engine::GameObject>())));
}

void Show(const std::vector<engine::Ref<engine::GameObject>>& group, bool show) {
    for (const auto& ref : group)
        if (engine::GameObject* go = ref.get()) go->SetActive(show);
}
}  // namespace

LoginSceneCtrl* LoginSceneCtrl::GetInst() { return g_sceneCtrl.get(); }

void LoginSceneCtrl::Deserialize(const nlohmann::json& fields) {
    ReadGroup(fields, "m_ShowObject", m_ShowObject);
    ReadGroup(fields, "m_ShowObject2", m_ShowObject2);
}

void LoginSceneCtrl::RemapReferences(const engine::ReferenceMap& map) {
    for (auto& ref : m_ShowObject) map.Remap(ref);
    for (auto& ref : m_ShowObject2) map.Remap(ref);
}

void LoginSceneCtrl::Awake() {
    g_sceneCtrl = this;
    DebugLog::LogFormat("LoginSceneCtrl Awake");
    Show(m_ShowObject, false);
    Show(m_ShowObject2, false);
}

void LoginSceneCtrl::Start() { DebugLog::LogFormat("LoginSceneCtrl Start"); }

void LoginSceneCtrl::SetSceneObjectShowState(int type, bool show) { Show(type == 1 ? m_ShowObject : m_ShowObject2, show); }
