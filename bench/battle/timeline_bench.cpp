// One battle frame at 30 steps a second: 20 idle actors and 30 looping skill timelines of 40
// commands each, stepped by the game manager's timeline module, against a plain loop making the
// same virtual calls (the commands' starts and stops, the actors' per-frame step).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_engine.h"
#include "battle/velt_cmt_base.h"
#include "bench/resources/ratio_reporter.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/timeline_module.h"
#include "engine/world.h"
#include "resources/pool_module.h"

namespace {

// Compares a frame of the real battle with the bare virtual calls underneath it. Battle assembles
// the game manager, the pools, 20 actors and 30 looping timelines, after which BM_BattleFrame only
// steps the world. BM_PlainVirtualCalls keeps 1,200 commands and 20 actors in flat lists and
// decides starts and stops itself from a frame counter. Both sides use CountingCommand and
// CommandStart, so the command schedule is the same. Its static counter also lets the battle run
// prove that commands really ran.
constexpr int kActors = 20;
constexpr int kTimelines = 30;
constexpr int kCommands = 40;
constexpr int kLength = 60;
constexpr float kDt = 1.0f / 30.0f;

// Calls the base first, so the playing state that the plain loop reads through IsPlaying stays
// correct, and then counts the call.
class CountingCommand : public VeltCmtBase {
public:
    // Static, so that one number covers all instances, including those the pool makes from the
    // template. It also carries over between runs, so readers have to compare against an earlier
    // value.
    static inline int64_t calls = 0;
    void Play() override {
        VeltCmtBase::Play();
        ++calls;
    }
    void Stop(bool force) override {
        VeltCmtBase::Stop(force);
        ++calls;
    }
};

// Command i of a timeline runs for a quarter of a second from its own start frame.
float CommandStart(int i) { return float(i % kLength) / 30.0f; }

// The constructor's order matters: module makers before the game manager, the manager before the
// pools, and the actors before the timelines that play on them.
struct Battle {
    Battle() {
        // The benchmark library may call a benchmark function several times, and each call builds
        // a new Battle. The static initialiser keeps the command registration to once per process.
        static const bool registered = [] {
            VeltCmtBase::RegisterCommand<CountingCommand>("CountingCommand");
            return true;
        }();
        (void)registered;
        auto& makers = ClientFramework::GameManager::ModuleMakers();
        // Leaves only the two modules this benchmark needs, whatever was listed before.
        makers.clear();
        makers.emplace_back("PoolModule", [] { return std::make_shared<GameBase::PoolModule>(); });
        makers.emplace_back("TimelineModule", [] { return std::make_shared<TimelineModule>(); });
        auto* gm = engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gm);
        // Gives the game manager one frame before its pools are requested below.
        world.Step(kDt);

        auto* actorTemplate = engine::GameObject::Create("Actor");
        // The template is only a pattern for the pool. Inactive, it is not run as a 21st actor.
        actorTemplate->SetActive(false);
        auto* anim = actorTemplate->AddComponent<engine::Animation>();
        idle.SetName("Ani_Actor_Idle_01");
        idle.length = 1;
        // The animation receives a pointer to a clip that is a member of Battle, not a world
        // object.
        anim->AddClip(&idle, idle.name());
        engine::GameObject::Create("Body")->transform()->SetParent(actorTemplate->transform());
        auto* pools = VeltBattleEngine::Pools();
        auto* actorPool = pools->CreatePool("Actor", actorTemplate, kActors, false, VeltBattleEngine::GetActorRoot()->transform());
        for (int i = 0; i < kActors; ++i) {
            engine::GameObject* go = actorPool->Spawn({float(i), 0, 0}, glm::quat(1, 0, 0, 0));
            auto* actor = go->AddComponent<VeltActorCtrl>();
            actor->SetReleaseFunc([](engine::GameObject*) {});
            actor->Initialize(i + 1, 1);
            actors.push_back(actor);
        }

        auto* timelineTemplate = engine::GameObject::Create("Skill");
        timelineTemplate->SetActive(false);
        auto* ctrl = timelineTemplate->AddComponent<VeltCmtTimeLineCtrl>();
        // The length of 90 lies beyond the loop end of 60, so playback returns to the start before
        // it can reach its end.
        ctrl->Length = kLength + 30;
        ctrl->IsLoop = true;
        ctrl->LoopStart = 0;
        ctrl->LoopEnd = kLength;
        for (int i = 0; i < kCommands; ++i) {
            auto* command = timelineTemplate->AddComponent<CountingCommand>();
            command->Start = CommandStart(i);
            // The last command, i = 39, starts at 1.3 s and ends at 1.55 s. The loop is 60 frames,
            // or 2 s, so every command can start and stop within each pass.
            command->End = command->Start + 0.25f;
            ctrl->TimeLines.emplace_back(command);
        }
        pools->CreatePool("Skill", timelineTemplate, kTimelines, false, VeltBattleEngine::GetSkillRoot()->transform());
        // Thirty timelines share twenty actors through the remainder, so actors 0 to 9 carry two
        // each and the others one.
        for (int i = 0; i < kTimelines; ++i)
            timelines.push_back(VeltBattleEngine::PlayTimeLine("Skill", actors[size_t(i % kActors)]->gameObject(), nullptr,
                                                               PlayTimeLineMode::DEFAULT_MODE));
    }
    ~Battle() {
        // The destructor body runs before the members are destroyed, so the facade shuts down
        // while the world still exists.
        AppFacade::Shutdown();
        ClientFramework::GameManager::ModuleMakers().clear();
    }
    engine::World world;
    engine::AnimationClip idle;
    std::vector<VeltActorCtrl*> actors;
    std::vector<VeltCmtTimeLineCtrl*> timelines;
};

// The commands' starts and stops and the actors' steps, called straight from plain lists.
void BM_PlainVirtualCalls(benchmark::State& state) {
    engine::World world;
    auto* holder = engine::GameObject::Create("Commands");
    holder->SetActive(false);  // not run by the world: the loop below calls them
    std::vector<VeltCmtBase*> commands;
    for (int t = 0; t < kTimelines; ++t)
        for (int i = 0; i < kCommands; ++i) {
            auto* command = holder->AddComponent<CountingCommand>();
            command->Start = CommandStart(i);
            command->End = command->Start + 0.25f;
            commands.push_back(command);
        }
    std::vector<GameBase::PoolCtrl*> actors;
    // Held as base pointers so that OnUpdate goes through virtual dispatch.
    for (int i = 0; i < kActors; ++i) actors.push_back(holder->AddComponent<VeltActorCtrl>());
    int frame = 0;
    for (auto _ : state) {
        for (VeltCmtBase* c : commands) {
            VeltCmtBase& command = *c;
            // The start frame is inclusive and the end frame exclusive. A command stopped here
            // cannot be started again by the next line in the same frame, because that needs
            // EndFrame() > frame.
            if (command.EndFrame() == frame) command.Stop(false);
            if (!command.IsPlaying() && command.StartFrame() <= frame && command.EndFrame() > frame) command.Play();
        }
        for (GameBase::PoolCtrl* actor : actors) actor->OnUpdate(kDt);
        // Counts 0 through 60 and then starts over, so each command gets a new start and stop in
        // every cycle.
        frame = frame >= kLength ? 0 : frame + 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualCalls)->Unit(benchmark::kMicrosecond);

void BM_BattleFrame(benchmark::State& state) {
    Battle battle;
    // Read after setup, because the counter is static and may already hold calls from the setup or
    // from an earlier run.
    int64_t before = CountingCommand::calls;
    for (auto _ : state) battle.world.Step(kDt);
    // A timeline that had ended would leave less work per frame and flatter the result.
    for (auto* t : battle.timelines)
        if (!t->IsPlaying()) state.SkipWithError("a timeline ended");
    if (CountingCommand::calls == before) state.SkipWithError("no command ran");
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainVirtualCalls", "BM_BattleFrame", [](double ratio) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%d actors, %d timelines of %d commands, one frame at 30 steps a second: battle / plain virtual calls = %.2f "
                      "(goal: 3 or less)\n",
                      kActors, kTimelines, kCommands, ratio);
        return std::string(line);
    });
}
