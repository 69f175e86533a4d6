// One frame of the battle display at 60 frames a second: 40 screen health bars following their
// actors and one floating damage number spawned per frame (60 a second, each filled with sprite
// digits and given back after 1 s by its own countdown), against a plain loop making the same
// spawns, fills, projections and give-backs from lists. Both step the same world once per frame
// (the engine's phases, canvases and a screen of a few pixels), so the ratio is what the display's
// components add over doing their work by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_camera.h"
#include "battle/battle_hud.h"
#include "bench/resources/ratio_reporter.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/application.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "resources/pool_module.h"
#include "ui/panel_manager.h"
#include "ui/ui_tools.h"
#include "widgets/ui_image_text.h"
#include "widgets/widget_types.h"

namespace {

constexpr int kBars = 40;
constexpr float kDt = 1.0f / 60.0f;

struct Display {
    Display() {
        RegisterWidgetTypes();
        RegisterBattleCameraTypes();
        // The display is measured, not the software renderer: a screen of a few pixels.
        engine::Screen::SetResolution(64, 36, false);
        UITools::SpriteSource() = [](int32_t, int32_t, std::function<void(engine::Sprite*)> cb, bool) { cb(nullptr); };
        auto& makers = ClientFramework::GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("PoolModule", [] { return std::make_shared<GameBase::PoolModule>(); });
        auto* gm = engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gm);
        auto* camera = engine::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        camera->transform()->SetPosition(glm::vec3(0, 8, -12));
        camera->transform()->LookAt(glm::vec3(0));
        world.Step(kDt);

        item = engine::GameObject::CreateWith<engine::RectTransform>("Text_Damage_Item");
        item->SetActive(false);
        auto* ctrl = item->AddComponent<BattleTextPoolCtrl>();
        auto* digit = engine::GameObject::CreateWith<engine::RectTransform>("Digit");
        digit->transform()->SetParent(item->transform(), false);
        auto* img = item->AddComponent<UIImageText>();
        img->RawImg = digit->AddComponent<engine::Image>();
        ctrl->ImgText = img;

        parent = engine::GameObject::CreateWith<engine::RectTransform>("Node_EffectsParent");
        for (int i = 0; i < kBars; ++i) {
            auto* actor = engine::GameObject::Create("Actor");
            actor->transform()->SetPosition(glm::vec3(float(i % 8) - 4, 0, float(i / 8) * 2 - 4));
            actors.push_back(actor);
            bars.push_back(engine::GameObject::CreateWith<engine::RectTransform>("HPBar"));
            bars.back()->transform()->SetParent(parent->transform(), false);
        }
    }
    ~Display() {
        AppFacade::Shutdown();
        ClientFramework::GameManager::ModuleMakers().clear();
        UITools::SpriteSource() = nullptr;
    }
    engine::World world;
    engine::GameObject* item = nullptr;
    engine::GameObject* parent = nullptr;
    std::vector<engine::GameObject*> actors;
    std::vector<engine::GameObject*> bars;
};

// The same work straight from lists: the pool's spawn and give-back, the fill, the projections.
void BM_PlainSpawnsAndProjections(benchmark::State& state) {
    Display d;
    auto* pool = GameBase::PoolModule::GetInst()->CreatePool("Text_Damage", d.item, 1, false, d.parent->transform());
    // The items' own countdown stays out of it: the loop gives them back.
    d.item->GetComponent<BattleTextPoolCtrl>()->SetEnabled(false);
    engine::Camera* main = engine::Camera::main();
    struct Live {
        engine::GameObject* go;
        float left;
    };
    std::deque<Live> live;
    int value = 0;
    for (auto _ : state) {
        engine::Camera* ui = ClientFramework::PanelManager::UICamera();
        for (int i = 0; i < kBars; ++i) {
            glm::vec3 screen = main->WorldToScreenPoint(d.actors[size_t(i)]->transform()->position());
            engine::Transform* t = d.bars[size_t(i)]->transform();
            t->SetPosition(ui ? ui->ScreenToWorldPoint(screen) : screen);
            glm::vec3 local = t->localPosition();
            t->SetLocalPosition(glm::vec3(local.x, local.y, 0));
        }
        engine::Transform* anchor = d.actors[size_t(value % kBars)]->transform();
        engine::GameObject* go = pool->Spawn(anchor->position(), anchor->rotation());
        go->transform()->SetLocalScale(glm::vec3(1));
        go->GetComponent<UIImageText>()->SetValue(std::to_string(100 + value++ % 900));
        live.push_back({go, 1.0f});
        for (Live& l : live) l.left -= kDt;
        while (!live.empty() && live.front().left <= 0) {
            pool->UnSpawn(live.front().go);
            live.pop_front();
        }
        d.world.Step(kDt);  // the engine's own frame, as the display has it
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainSpawnsAndProjections)->Unit(benchmark::kMicrosecond);

void BM_HudFrame(benchmark::State& state) {
    Display d;
    for (int i = 0; i < kBars; ++i) d.bars[size_t(i)]->AddComponent<HPBarFollow>()->FollowGameObject = d.actors[size_t(i)];
    auto* hud = d.parent->AddComponent<TextHPValueCtrl>();
    for (auto* slot : {&hud->m_kTextDamage, &hud->m_kTextRecover, &hud->m_kTextCritical, &hud->m_kTextAbsorb, &hud->m_kImgDefense,
                       &hud->m_kTextSkillDescribe, &hud->m_kTextBuffBenefit, &hud->m_kTextBuffHarmful, &hud->m_kImageBuffIcon})
        *slot = d.item;
    hud->SetPoolItemData();
    int value = 0;
    for (auto _ : state) {
        hud->DisplayTextDamage(100 + value % 900, d.actors[size_t(value % kBars)]);
        ++value;
        d.world.Step(kDt);
    }
    int active = hud->kTextDamagePool->GetActiveCount();
    if (state.iterations() > 120 && (active < 55 || active > 62)) state.SkipWithError("numbers do not leave after 1 s");
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainSpawnsAndProjections", "BM_HudFrame", [](double ratio) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%d screen bars and 60 damage numbers a second, one frame at 60 a second: display / plain loop = %.2f "
                      "(goal: 2 or less)\n",
                      kBars, ratio);
        return std::string(line);
    });
}
