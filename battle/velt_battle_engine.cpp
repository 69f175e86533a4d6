#include "battle/velt_battle_engine.h"

#include "engine/world.h"

bool VeltBattleEngine::IsPause = false;

namespace {
engine::GameObject* Root(const char* name) {
    engine::GameObject* root = engine::GameObject::Find(name);
    if (!root) {
        root = engine::GameObject::Create(name);
        engine::DontDestroyOnLoad(root);
    }
    return root;
}
}  // namespace

engine::GameObject* VeltBattleEngine::GetActorRoot() { return Root("ActorRoot"); }
engine::GameObject* VeltBattleEngine::GetSkillRoot() { return Root("SkillRoot"); }
engine::GameObject* VeltBattleEngine::GetParticleSystemRoot() { return Root("ParticleSystemRoot"); }

void VeltBattleEngine::Pause(bool pause) { IsPause = pause; }
