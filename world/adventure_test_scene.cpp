/*
 * Boots the game manager in Awake, waits in Update for its static initialize flag, then enters the
 * level once by calling the level's script table. The on-screen buttons move ActorIndex and run
 * one shared path: pick a creature row within the id range, store its id in ActorID, then ask the
 * scripts to show it. The creature table is read on the first preview that gets past the flag and
 * is kept for the component's life.
 */
#include "world/adventure_test_scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/util_call.h"
#include "engine/input/input.h"
#include "engine/json_read.h"
#include "engine/lua/refs.h"
#include "resources/config_table.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

using ClientFramework::GameManager;

namespace {

constexpr const char* kLevelTable = "GL_AdventureLevelCtrl";

template <class... A>
void CallLevel(const char* function, const A&... args) {
    ClientFramework::CallMethod(kLevelTable, function, args...);
}

}  // namespace

AdventureSceneTest::AdventureSceneTest() = default;
// Defined here, where config_table.h is included: the unique_ptr member needs the complete
// ConfigTable to delete it, and the header only declares that class.
AdventureSceneTest::~AdventureSceneTest() = default;

// Copies the settings only. The copy starts with no table and with m_InitOk and m_bTableRead
// false, so it enters the level and reads the table for itself; the unique_ptr could not be copied
// anyway.
AdventureSceneTest::AdventureSceneTest(const AdventureSceneTest& o)
    : engine::GuiBehaviour(o),
      AreaID(o.AreaID),
      CloneID(o.CloneID),
      ActorID(o.ActorID),
      ActorIDMin(o.ActorIDMin),
      ActorIDMax(o.ActorIDMax),
      ActorIndex(o.ActorIndex),
      QaltorIndex(o.QaltorIndex),
      YOffset(o.YOffset),
      NeedMask(o.NeedMask),
      BossShow(o.BossShow),
      ModelMove(o.ModelMove),
      Config_Type(o.Config_Type),
      language_Type(o.language_Type) {}

// The current value is the fallback for a field, so a scene needs to list only what differs from
// the defaults in the header.
void AdventureSceneTest::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    AreaID = NumberOr(f, "AreaID", AreaID);
    CloneID = NumberOr(f, "CloneID", CloneID);
    ActorID = NumberOr(f, "ActorID", ActorID);
    ActorIDMin = NumberOr(f, "ActorIDMin", ActorIDMin);
    ActorIDMax = NumberOr(f, "ActorIDMax", ActorIDMax);
    ActorIndex = NumberOr(f, "ActorIndex", ActorIndex);
    YOffset = NumberOr(f, "YOffset", YOffset);
    NeedMask = f.value("NeedMask", NeedMask);
    BossShow = f.value("BossShow", BossShow);
    ModelMove = f.value("ModelMove", ModelMove);
}

void AdventureSceneTest::Awake() {
    if (auto* gm = AppFacade::Instance().AddManager<GameManager>(ManagerName::Game)) gm->Init();
}

void AdventureSceneTest::Update() {
    if (GameManager::initialize && !m_InitOk) {
        // Set before the call, so that the level is entered once and not again on the next frame.
        m_InitOk = true;
        CallLevel("AdventureEnter", engine::lua::LuaRef(), AreaID, CloneID);
    }
    using engine::KeyCode;
    using engine::Input;
    if (Input::GetKeyDown(KeyCode::Keypad1)) CallLevel("ChangeScene", engine::lua::LuaRef(), 1);
    if (Input::GetKeyDown(KeyCode::Keypad2)) CallLevel("ChangeScene", engine::lua::LuaRef(), 2);
    if (Input::GetKeyDown(KeyCode::Keypad3)) CallLevel("ChangeScene", engine::lua::LuaRef(), 3);
    if (Input::GetKeyDown(KeyCode::Keypad4)) CallLevel("Test");
    if (Input::GetKeyDown(KeyCode::Keypad5)) CallLevel("Test2");
}

void AdventureSceneTest::OnGUI() {
    using engine::GUI;
    if (GUI::Button(kPlayBossShow, "PlayBossShow")) Preview();
    if (GUI::Button(kPre, "Pre")) PreviewPrevious();
    if (GUI::Button(kNext, "Next")) PreviewNext();
}

void AdventureSceneTest::Preview() { PreviewFrom(ActorIndex); }

void AdventureSceneTest::PreviewPrevious() {
    int32_t previous = ActorIndex;
    // The first row is the floor: from index 0 the button previews row 0 again. The old index is
    // kept so that a failed search can restore it.
    ActorIndex = std::max(ActorIndex - 1, 0);
    PreviewFrom(previous);
}

void AdventureSceneTest::PreviewNext() {
    int32_t previous = ActorIndex;
    ++ActorIndex;
    PreviewFrom(previous);
}

void AdventureSceneTest::PreviewFrom(int32_t previousIndex) {
    if (!GameManager::initialize) return;
    ChooseActorId(previousIndex);
    // Runs after a failed search too: ActorID is then the id chosen earlier, or 0 when there is no
    // table.
    if (BossShow)
        CallLevel("DebugShowBossShow", ActorID, YOffset, NeedMask);
    else
        CallLevel("DebugLoadNode", ActorID, ModelMove);
}

void AdventureSceneTest::ChooseActorId(int32_t previousIndex) {
    if (!m_bTableRead) {
        // Marked before loading, so a table that fails to load is not tried again at every button
        // press.
        m_bTableRead = true;
        auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes("normal/Unit");
        if (bytes && !bytes->empty()) m_Origin_ConfigList = ClientFramework::JsonManager::Parse2Table(*bytes, "normal/Unit");
    }
    ClientFramework::ConfigTable* table = m_Origin_ConfigList.get();
    if (!table) {
        ActorID = 0;
        return;
    }
    // Only rows of the table count: past either end there is no creature, and the search stops.
    const int32_t count = table->Count();
    auto inRange = [&](int32_t id) { return id >= ActorIDMin && id < ActorIDMax; };
    // Climbs over ids below the range, then steps back over ids at or above its end. With ids 50,
    // 101, 205, 12000 and the range [101, 10000), index 0 climbs to row 1 and index 3 steps back
    // to row 2.
    int32_t index = std::max(ActorIndex, 0);
    while (index < count && table->GetId(index) < ActorIDMin) ++index;
    while (index >= 0 && index < count && table->GetId(index) >= ActorIDMax) --index;
    // The walks can end outside the table or on a row beyond the other limit, so the id is checked
    // once more before it is used.
    if (index < 0 || index >= count || !inRange(table->GetId(index))) {
        DebugLog::LogErrorFormat("[AdventureSceneTest]no creature id in [{0}, {1}) from row {2}", ActorIDMin, ActorIDMax, ActorIndex);
        // In a table of four rows, Next from row 3 asks for row 4: neither walk runs, and the
        // index returns to 3 instead of drifting further past the end.
        ActorIndex = previousIndex;
        return;
    }
    ActorIndex = index;
    ActorID = table->GetId(index);
}
