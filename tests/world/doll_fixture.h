#pragma once
// Dolls over packed model templates: the bundle manager serves "Hero", "Slime", "Ghost", "Imp",
// "Orc" and "Wisp" (the first request of each waits for its bundle; later ones arrive at once) and
// the walk timeline "SSS_BHeroAudio_Move" (an animation
// at the root, a disabled box collider of height 2 centred at 1 below), spawned actors are
// stand-ins that count their releases, and the battle services record what the world asks.
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/navigation.h"
#include "engine/world.h"
#include "tests/resources/resource_fixture.h"
#include "world/battle_services.h"
#include "world/doll_control.h"

namespace doll_test {

struct ActorStandIn : GameBase::PoolCtrl {
    int released = 0;  // times given back to the pool
    void Release() override {
        if (IsInitialized()) ++released;
        PoolCtrl::Release();
    }
};

// What the world asked of the battle, one line per call ("anim 3 0.12", "die BCommon_Die_01",
// "effect BCommon_Box_Gold 2", "walk SSS_BHeroAudio_Move", "stop").
struct RecordingBattle : BattleServices {
    std::vector<std::string>* journal = nullptr;
    std::vector<const GameBase::PoolCtrl*> playing;  // actors whose WALK reads as playing
    void Note(std::string line) { journal->push_back(std::move(line)); }
    void PlayAnim(GameBase::PoolCtrl* actor, DollAnim type, float fade) override {
        char fadeText[16];
        std::snprintf(fadeText, sizeof fadeText, "%g", fade);
        Note("anim " + std::to_string(int(type)) + " " + fadeText);
        std::erase(playing, actor);
        if (type == DollAnim::WALK) playing.push_back(actor);
    }
    bool IsPlayingAnim(GameBase::PoolCtrl* actor, DollAnim type) override {
        return type == DollAnim::WALK && std::find(playing.begin(), playing.end(), actor) != playing.end();
    }
    void Die(GameBase::PoolCtrl*, const std::string& effect) override { Note("die " + effect); }
    GameBase::PoolCtrl* PlayEffectOnPosition(const std::string& name, const glm::vec3&, float seconds) override {
        char text[16];
        std::snprintf(text, sizeof text, "%g", seconds);
        Note("effect " + name + " " + text);
        return nullptr;
    }
    engine::Component* PlayWalkTimeLine(const std::string& name, engine::GameObject* model) override {
        Note("walk " + name);
        return model ? model->transform() : nullptr;
    }
    void StopTimeLine(engine::Component*) override { Note("stop"); }
};

class DollFixture : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        WriteLocal("Material/UI_NoAlpha.mat", R"({"shader": "UI/Default"})");
        ClientFramework::ResourceManager::ActorMaker() = [](engine::GameObject* go, GameBase::ReleaseFunc release, int32_t, int32_t) {
            auto* actor = go->GetComponent<ActorStandIn>();
            if (!actor) actor = go->AddComponent<ActorStandIn>();
            actor->SetReleaseFunc(std::move(release));
            actor->Initialize(false);
            return static_cast<GameBase::PoolCtrl*>(actor);
        };
        auto battle = std::make_unique<RecordingBattle>();
        battle->journal = &journal;
        this->battle = battle.get();
        BattleServices::Install(std::move(battle));
        std::vector<Bundle> bundles;
        for (const char* name : {"Hero", "Slime", "Ghost", "Imp", "Orc", "Wisp"})
            bundles.push_back({engine::ToLowerAscii(name), {{std::string(name) + ".prefab", Model(name)}}});
        bundles.push_back({"sss_bheroaudio_move", {{"SSS_BHeroAudio_Move.prefab", R"({"name": "SSS_BHeroAudio_Move"})"}}});
        Start(bundles);
        log.Clear();
    }
    void TearDown() override {
        BattleServices::Install(nullptr);
        ClientFramework::ResourceManager::ActorMaker() = nullptr;
        ResourceFixture::TearDown();
    }
    static std::string Model(const std::string& name) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "Animation", "fields": {}}], "children": [
            {"name": "Shadow", "active": false},
            {"name": "Collider", "components": [{"type": "BoxCollider", "enabled": false,
                                                 "fields": {"size": [1, 2, 1], "center": [0, 1, 0]}}]}]})";
    }
    // A doll created as the scene controllers do, under a fresh root.
    DollControl* MakeDoll(const std::string& model, DollControl::LoadAction onLoaded = nullptr, int32_t scale = 100,
                          DollTypeEnum type = DollTypeEnum::Npc, glm::vec3 rot = glm::vec3(0.0f), bool addNav = false) {
        return DollControl::CreateDollAsync(model, scale, model + "_doll", nullptr, glm::vec3(0.0f), rot, type, addNav, false, addNav,
                                            std::move(onLoaded));
    }
    // Frames until the doll's load has ended (or the limit).
    void StepUntilLoaded(DollControl* doll, int maxFrames = 30) {
        engine::Ref<DollControl> ref(doll);
        for (int i = 0; i < maxFrames && ref && ref->IsLoading(); ++i) Step();
    }
    // A square floor from -half to half on x and z.
    engine::NavMeshSurface* Floor(float half) {
        auto* s = engine::GameObject::Create("floor")->AddComponent<engine::NavMeshSurface>();
        s->vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
        s->polygons = {{0, 1, 2, 3}};
        s->Rebuild();
        return s;
    }
    // Spawned actors that are out of their pool.
    int LiveActors() {
        int n = 0;
        for (auto* a : engine::FindObjectsOfType<ActorStandIn>()) n += a->gameObject()->activeSelf();
        return n;
    }
    int Uses(const std::string& name) {
        auto& dict = ClientFramework::ResourceManager::PreloadDict();
        auto it = dict.find(name);
        return it == dict.end() ? 0 : it->second.count;
    }

    std::vector<std::string> journal;
    RecordingBattle* battle = nullptr;
};

}  // namespace doll_test
