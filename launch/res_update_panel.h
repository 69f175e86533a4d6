#pragma once
// The update screen, the local panel "UIPrefab/UI_ResUpdate_Panel": a describing line, a file
// or speed line, a progress bar, the reset-cache button, rotating loading pictures and two link
// buttons, switched by UIResUpdateStateEnum; and the update run, from the network check through
// the launch files and the version decision to the host object "GameManager" and the login panel.
//
// Only one run goes on at a time: starting a run ends the one before.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/render/sprite.h"
#include "engine/task.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "launch/update_screen.h"

class UI_ResUpdate_Panel_Update : public ResUpdateScreen {
public:
    static constexpr const char* kPanel = "UIPrefab/UI_ResUpdate_Panel";
    static constexpr const char* kPicturesFolder = "LoadingImg";
    static constexpr const char* kCloseServerMarker = "zq.tmp";
    // Where the two link addresses' defaults can be changed.
    static constexpr const char* kJumpUrl1Key = "UI_ResUpdate_Panel.JumpUrl1";
    static constexpr const char* kJumpUrl2Key = "UI_ResUpdate_Panel.JumpUrl2";
    static constexpr const char* kJumpUrl1Default = "https://www.facebook.com/";
    static constexpr const char* kJumpUrl2Default = "https://127.0.0.1/downloads";

    // Set in the template.
    engine::Ref<engine::Text> Text_LoadingDescribe, Text_LoadingSpeed, Text_LoadingFileName, Text_ResetCache;
    engine::Ref<engine::Slider> Slider_ProcessBar;
    engine::Ref<engine::GameObject> m_ObjProcessBar, Node_LoadingImg;
    engine::Ref<engine::Button> Button_ResetCache, Button_LoadingImg;
    engine::Ref<engine::Image> Image_Loading;
    std::vector<engine::Ref<engine::Button>> Button_Jump;
    std::vector<engine::Ref<engine::Text>> Text_Jump;

    UIResUpdateStateEnum m_UI_State = UIResUpdateStateEnum::None;
    std::vector<engine::Ref<engine::Sprite>> m_SpriteArray;
    std::vector<int32_t> Sprite_Loading_Index;
    int32_t m_NowShowImgIndex = 0;
    float m_ShowNextLoadingImgTime = 2.0f;
    float m_LastShowLoadingImgTime = 0.0f;
    bool m_CanShowLoadingImg = false;
    std::vector<std::string> m_JumpButtonUrl;
    std::array<int32_t, 2> m_TextJumpID{209, 210};
    int32_t m_ShowImageType = 0;
    // Whether the Connect step's bar tween has ended.
    bool m_BarDone = false;

    // ResUpdateScreen
    void StartConnectServer() override;
    void StartReDownload() override;
    void ChangeState(UIResUpdateStateEnum state) override;
    void SetText(const std::string& text1, const std::string& text2, const std::string& buttonText) override;
    void SetProcessBar(float value) override;
    void SetProcessBarShow(bool show, bool force) override;
    void SetLoadingImageState(int32_t type, const std::string& address1, const std::string& address2, int32_t interval) override;
    void SetShowJumpButton(bool show) override;
    void StartPlayLoadingImage(bool immediately) override;
    void PausePlayLoadingImage() override;
    void CloseUI() override;

    // The cycle of picture numbers: name part after the first "_" read as an integer; 1 first,
    // 0 or less left out, the rest in the given order. Indices into `names`.
    static std::vector<int32_t> PictureCycle(const std::vector<std::string>& names);
    void ShowNextLoadingImage();
    void OnButtonClick(engine::GameObject* clicked);
    bool runActive() const { return m_run != nullptr; }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

    static void RegisterComponentType();

private:
    engine::Task UpdateRun(uint64_t run);
    engine::Task ConnectStep();
    engine::Task DownloadStep(uint64_t run);
    engine::Task ShowLoginStep();
    void HideDisplay();
    void ShowForState(UIResUpdateStateEnum state);

    engine::TaskEntry* m_run = nullptr;
    uint64_t m_runNumber = 0;
};
