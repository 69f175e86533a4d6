#pragma once
// A development aid for a test scene: starts the game core without the launch flow, enters an
// adventure level through the scripts and steps through the creature table to preview boss
// presentations and event-node models, with keypad keys and on-screen buttons. Nothing in the
// game's own flow reaches it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/input/gui.h"

namespace ClientFramework {
class ConfigTable;
}

class AdventureSceneTest : public engine::GuiBehaviour {
public:
    AdventureSceneTest();
    AdventureSceneTest(const AdventureSceneTest& other);
    ~AdventureSceneTest() override;

    int32_t AreaID = 0;
    int32_t CloneID = 111;
    int32_t ActorID = 101;
    int32_t ActorIDMin = 101;
    int32_t ActorIDMax = 10000;
    int32_t ActorIndex = 0;
    int32_t QaltorIndex = 0;
    int32_t YOffset = 0;
    bool NeedMask = true;
    bool BossShow = false;
    bool ModelMove = true;
    std::string Config_Type = "main";
    std::string language_Type = "cn";

    bool entered() const { return m_InitOk; }
    // The buttons' work: index - 1 (not below 0), index + 1, or the same index; each previews.
    static constexpr engine::Rect kPlayBossShow{100, 60, 200, 80}, kPre{100, 160, 200, 80}, kNext{300, 160, 200, 80};
    void PreviewPrevious();
    void PreviewNext();
    void Preview();

    void Awake() override;
    void Update() override;
    void OnGUI() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    // Moves ActorIndex to a row whose id lies in [ActorIDMin, ActorIDMax) and stores that id in
    // ActorID; with none that way, both stay (the index as it was before the button) and the
    // miss is logged.
    void ChooseActorId(int32_t previousIndex);
    void PreviewFrom(int32_t previousIndex);

    std::unique_ptr<ClientFramework::ConfigTable> m_Origin_ConfigList;
    bool m_bTableRead = false;
    bool m_InitOk = false;
};
