/*
 * Polls for the game core, then sends a stage id, a model id and layout values to the scripts,
 * once by itself and again on each button press. Awake adds and initialises the game manager, and
 * Update waits for its initialize flag before the first Play. Play turns the row index of the
 * current mode into an id. The searches move the index members themselves, so a later press goes
 * on from the row where the last search stopped.
 */
#include "battle/dialogue_scene_test.h"

#include <nlohmann/json.hpp>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/util_call.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/text/format.h"
#include "resources/config_table.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

// Called from the client's wiring: nothing else in the client refers to this file, so a
// registration at static initialisation would be left out by the linker with the file.
void RegisterDialogueSceneTestType() { engine::ComponentTypes::Register<DialogueSceneTest>("DialogueSceneTest"); }

DialogueSceneTest::DialogueSceneTest() = default;
DialogueSceneTest::DialogueSceneTest(const DialogueSceneTest& other) = default;
DialogueSceneTest::~DialogueSceneTest() = default;

void DialogueSceneTest::Awake() {
    auto* gm = AppFacade::Instance().AddManager<ClientFramework::GameManager>(ManagerName::Game);
    if (gm) gm->Init();
}

void DialogueSceneTest::Update() {
    if (m_InitOk || !ClientFramework::GameManager::initialize) return;
    m_InitOk = true;
    Play();
}

void DialogueSceneTest::OnGUI() {
    using engine::GUI;
    if (GUI::Button(kReload, "Reload")) Play();
    if (GUI::Button(kPre, "Pre")) {
        // The reference selects the row counter of the current mode. Pre stops at 0, while Next
        // has no upper limit and relies on the id searches to report a row past the end.
        int32_t& index = QaltorMode ? QaltorIndex : ActorIndex;
        index = std::max(0, index - 1);
        Play();
    }
    if (GUI::Button(kNext, "Next")) {
        ++(QaltorMode ? QaltorIndex : ActorIndex);
        Play();
    }
}

void DialogueSceneTest::Play() {
    // The buttons can be pressed before the game manager has finished starting.
    if (!ClientFramework::GameManager::initialize) return;
    // At most one of the two ids is nonzero, and both overwrite what Deserialize read.
    if (QaltorMode) {
        QaltorID = TrainerId();
        ActorID = 0;
    } else {
        ActorID = CreatureId();
        QaltorID = 0;
    }
    ClientFramework::CallMethod("GL_DialogueCtrl", "CustomPlayStage", DialogueID, ActorID, ActorPos.x, ActorPos.y, ActorScale, QaltorID,
                                RawImageSize, RawImageAnchoredPosition, RenderTextureSizeRatio, ModelPosToCamera, ModelRotate,
                                int32_t(antiAliasing));
}

ClientFramework::ConfigTable* DialogueSceneTest::Table(const char* name) {
    if (!Origin_ConfigList) {
        auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes(name);
        if (bytes && !bytes->empty()) Origin_ConfigList = ClientFramework::JsonManager::Parse2Table(*bytes, name);
    }
    return Origin_ConfigList.get();
}

// Climbs from ActorIndex while the id is below ActorIDMin, then steps down while it is ActorIDMax
// or more. With the default range and ids 50, 101 and 102, index 0 reads 50 and moves to row 1,
// giving 101.
int32_t DialogueSceneTest::CreatureId() {
    ClientFramework::ConfigTable* table = Table("normal/Unit");
    if (!table) return 0;
    // Both searches stay within the rows: past the last row the id reads 0, which would climb
    // for ever.
    const int32_t count = table->Count();
    auto idAt = [&](int32_t i) { return i >= 0 && i < count ? table->GetId(i) : 0; };
    int32_t id = idAt(ActorIndex);
    while (id < ActorIDMin && ActorIndex + 1 < count) id = idAt(++ActorIndex);
    while (id >= ActorIDMax && ActorIndex > 0) id = idAt(--ActorIndex);
    // The searches can end outside the range when no row fits. Ids 50 and 20000 with the default
    // range climb to 20000, fall back to 50 and are refused here.
    if (id < ActorIDMin || id >= ActorIDMax) {
        engine::Log::Error(engine::text::Format("[DialogueSceneTest]No creature id in [{0}, {1}) from row {2} of {3}", ActorIDMin,
                                                ActorIDMax, ActorIndex, count));
        return 0;
    }
    return id;
}

bool DialogueSceneTest::LoadQaltorCofig(int32_t index, int32_t& id) {
    ClientFramework::ConfigTable* table = Table("normal/Qaltor");
    // A missing table counts as 0 rows, so index 0 already fails and yields id 0.
    int32_t count = table ? table->Count() : 0;
    if (index >= count) {
        engine::Log::Error(engine::text::Format("LoadQaltorCofig Error:_index {0} out of range({1})!", index, count));
        id = 0;
        return false;
    }
    id = table->GetId(index);
    return true;
}

int32_t DialogueSceneTest::TrainerId() {
    int32_t id = 0;
    if (!LoadQaltorCofig(QaltorIndex, id)) return id;
    // A failed read has already logged and set id to 0, so climbing past the last row returns 0.
    while (id < ActorIDMin) {
        ++QaltorIndex;
        if (!LoadQaltorCofig(QaltorIndex, id)) return id;
    }
    while (id >= ActorIDMax) {
        --QaltorIndex;
        if (!LoadQaltorCofig(QaltorIndex, id)) return id;
    }
    return id;
}

// The current values serve as fallbacks for missing keys. The two row indexes are not read here.
void DialogueSceneTest::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    auto field = [&](const char* key) { return f.value(key, nlohmann::json()); };
    DialogueID = NumberOr(f, "DialogueID", DialogueID);
    QaltorMode = f.value("QaltorMode", QaltorMode);
    ActorID = NumberOr(f, "ActorID", ActorID);
    QaltorID = NumberOr(f, "QaltorID", QaltorID);
    ActorPos = engine::ReadVec2(field("ActorPos"), ActorPos);
    ActorScale = NumberOr(f, "ActorScale", ActorScale);
    ActorIDMin = NumberOr(f, "ActorIDMin", ActorIDMin);
    ActorIDMax = NumberOr(f, "ActorIDMax", ActorIDMax);
    RawImageSize = engine::ReadVec2(field("RawImageSize"), RawImageSize);
    RawImageAnchoredPosition = engine::ReadVec2(field("RawImageAnchoredPosition"), RawImageAnchoredPosition);
    RenderTextureSizeRatio = NumberOr(f, "RenderTextureSizeRatio", RenderTextureSizeRatio);
    ModelPosToCamera = engine::ReadVec3(field("ModelPosToCamera"), ModelPosToCamera);
    ModelRotate = NumberOr(f, "ModelRotate", ModelRotate);
    // Checked before the cast, since the enum names only these four values; 3, for example, is
    // logged and leaves the setting as it was.
    const int32_t samples = NumberOr(f, "antiAliasing", int32_t(antiAliasing));
    if (samples == 1 || samples == 2 || samples == 4 || samples == 8)
        antiAliasing = AntiAliasingEnum(samples);
    else
        engine::Log::Error("[DialogueSceneTest]antiAliasing is 1, 2, 4 or 8 samples, not " + std::to_string(samples));
    Config_Type = f.value("Config_Type", Config_Type);
    language_Type = f.value("language_Type", language_Type);
}
