#pragma once
// Two spawned actors on the grid (the owner in slot 2 of force 1, the target in slot 5 of force
// 2, facing each other) and a timeline object holding the commands under test, driven by hand:
// Init, Play, frames of 1/60 s, Stop.
#include <memory>
#include <string>
#include <vector>

#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_formation.h"
#include "engine/anim/animation.h"
#include "engine/maths.h"
#include "tests/battle/battle_fixture.h"

namespace battle_test {

class CommandFixture : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        VeltBattleFormation::SetFormationSize(2, 3, 2);
        VeltBattleFormation::SetPlayerForce(1);
        for (int id = 1; id <= 6; ++id) {
            const float x = float((id - 1) % 3 - 1) * 2, row = float((id - 1) / 3);
            VeltBattleFormation::SetFormationPos(1, id, x, 0, -3 - row * 2);
            VeltBattleFormation::SetFormationPos(2, id, x, 0, 3 + row * 2);
        }
        Model("Brambo");
        owner = Spawn(2, 1, VeltBattleFormation::GetColumnFrontPos(1, 2), 0);
        target = Spawn(5, 2, VeltBattleFormation::GetColumnFrontPos(2, 5), 180);
        timelineObject = engine::GameObject::Create("Timeline");
        timelineObject->transform()->SetParent(VeltBattleEngine::GetSkillRoot()->transform(), false);
        timeline = timelineObject->AddComponent<VeltCmtTimeLineCtrl>();
        timeline->OwnerActor = owner->gameObject();
        timeline->TargetActor = target->gameObject();
    }
    void TearDown() override {
        VeltBattleFormation::Reset();
        BattleFixture::TearDown();
    }
    // A command of the timeline over [start, end) seconds, on a child object of its own.
    template <class C>
    C* Add(float start, float end) {
        engine::GameObject* go = engine::GameObject::Create(std::string(engine::ComponentTypes::NameOf(typeid(C))));
        go->transform()->SetParent(timelineObject->transform(), false);
        C* command = go->AddComponent<C>();
        command->Start = start;
        command->End = end;
        return command;
    }
    template <class C>
    C* Started(C* command) {
        command->Init(timeline);
        command->Play();
        return command;
    }
    void Seconds(float s) { Step(int(s * 60.0f + 0.5f)); }

    // A model with idle, attack, hurt and show clips, a body with a head socket, pooled.
    void Model(const std::string& name) {
        engine::GameObject* go = Template(name);
        auto* anim = go->AddComponent<engine::Animation>();
        anim->playAutomatically = false;
        for (auto [suffix, length] : {std::pair{"_Idle_01", 1.0f}, {"_Atk_01", 0.8f}, {"_Hurt_01", 0.5f}, {"_Show_01", 2.0f}}) {
            auto clip = std::make_unique<engine::AnimationClip>();
            clip->SetName("Ani_" + name + suffix);
            clip->length = length;
            anim->AddClip(clip.get(), clip->name());
            clips.push_back(std::move(clip));
        }
        engine::GameObject* body = engine::GameObject::Create("Body");
        body->transform()->SetParent(go->transform(), false);
        body->transform()->SetLocalPosition({0, 1, 0});
        engine::GameObject* head = engine::GameObject::Create("Socket_Head");
        head->transform()->SetParent(body->transform(), false);
        head->transform()->SetLocalPosition({0, 1, 0});
        go->AddComponent<VeltActorCtrl>();
        Pools().CreatePool(name, go, 2, false, VeltBattleEngine::GetActorRoot()->transform());
    }
    VeltActorCtrl* Spawn(int32_t formation, int32_t force, const glm::vec3& at, float yaw) {
        GameBase::GameObjectPool* pool = Pools().GetPool("Brambo");
        engine::GameObject* go = pool->Spawn(at, engine::Quaternions::Euler({0, yaw, 0}));
        auto* actor = go->GetComponent<VeltActorCtrl>();
        actor->SetReleaseFunc([p = engine::Ref<GameBase::GameObjectPool>(pool)](engine::GameObject* o) { p->UnSpawn(o); });
        actor->Initialize(formation, force);
        return actor;
    }

    VeltActorCtrl* owner = nullptr;
    VeltActorCtrl* target = nullptr;
    engine::GameObject* timelineObject = nullptr;
    VeltCmtTimeLineCtrl* timeline = nullptr;
    std::vector<std::unique_ptr<engine::AnimationClip>> clips;
};

// Close enough for positions built from float steps.
inline bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }

}  // namespace battle_test
