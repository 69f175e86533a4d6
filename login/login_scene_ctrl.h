#pragma once
// The login scene's decorations: two groups of scene objects, one of which the downloaded
// switches show ("login_scene_type", group 1 when absent).
#include <vector>

#include "engine/object.h"

class LoginSceneCtrl : public engine::Behaviour {
public:
    // The instance registered last; callers test that it still exists.
    static LoginSceneCtrl* GetInst();
    // Type 1 is group 1, any other type group 2.
    void SetSceneObjectShowState(int type, bool show);

    std::vector<engine::Ref<engine::GameObject>> m_ShowObject;
    std::vector<engine::Ref<engine::GameObject>> m_ShowObject2;

    LoginSceneCtrl() = default;
    LoginSceneCtrl(const LoginSceneCtrl& other)
        : engine::Behaviour(other), m_ShowObject(other.m_ShowObject), m_ShowObject2(other.m_ShowObject2) {}
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
    void Awake() override;
    void Start() override;
};
