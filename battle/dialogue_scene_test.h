#pragma once
// Development scene aid: starts the game core without the launch flow, then asks the scripts'
// dialogue module to play one stage with a creature or trainer model of the chosen table row,
// stepping through the rows with on-screen buttons.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/input/gui.h"

namespace ClientFramework {
class ConfigTable;
}

// Makes the component known by name to scene files (the development scene "Scenes_DialogueTest").
void RegisterDialogueSceneTestType();

enum class AntiAliasingEnum : int32_t { None = 1, _2Samples = 2, _4Samples = 4, _8Samples = 8 };

class DialogueSceneTest : public engine::GuiBehaviour {
public:
    DialogueSceneTest();
    DialogueSceneTest(const DialogueSceneTest& other);
    ~DialogueSceneTest() override;

    int32_t DialogueID = 0;
    bool QaltorMode = false;
    int32_t ActorID = 0;
    int32_t QaltorID = 0;
    glm::vec2 ActorPos{0.0f};
    int32_t ActorScale = 100;
    int32_t ActorIDMin = 101;
    int32_t ActorIDMax = 10000;
    int32_t ActorIndex = 0;
    int32_t QaltorIndex = 0;
    glm::vec2 RawImageSize{1200.0f, 1200.0f};
    glm::vec2 RawImageAnchoredPosition{0.0f, 200.0f};
    float RenderTextureSizeRatio = 1;
    glm::vec3 ModelPosToCamera{0.0f, -0.86f, 2.65f};
    float ModelRotate = 160;
    AntiAliasingEnum antiAliasing = AntiAliasingEnum::None;
    std::string Config_Type = "main";
    std::string language_Type = "cn";

    static constexpr engine::Rect kReload{100, 60, 200, 80};
    static constexpr engine::Rect kPre{100, 160, 200, 80};
    static constexpr engine::Rect kNext{300, 160, 200, 80};

    void Play();
    bool InitOk() const { return m_InitOk; }

    void Awake() override;
    void Update() override;
    void OnGUI() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    int32_t CreatureId();
    int32_t TrainerId();
    // The trainer row's id at index, or nothing (logged) past the rows.
    bool LoadQaltorCofig(int32_t index, int32_t& id);
    ClientFramework::ConfigTable* Table(const char* name);

    std::shared_ptr<ClientFramework::ConfigTable> Origin_ConfigList;
    bool m_InitOk = false;
};
