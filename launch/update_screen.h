#pragma once
// What the update component and the update steps drive on the update screen
// (UI_ResUpdate_Panel_Update derives from this): a describing line, a second line, a progress
// bar, rotating loading pictures and link buttons, switched by a small state enumeration.
#include <cstdint>
#include <string>

#include "engine/object.h"

enum class UIResUpdateStateEnum : int32_t {
    None = 0,
    ConnectServer = 1,
    FirstRunUnzip = 2,
    VerifyFiles = 3,
    ResTryUpdate = 4,
    ResUpdating = 5,
    ForceUpdate = 6,
    CloseServer = 7,
    LoadResource = 8,
};

class ResUpdateScreen : public engine::Behaviour {
public:
    virtual void StartConnectServer() = 0;
    virtual void StartReDownload() = 0;
    virtual void ChangeState(UIResUpdateStateEnum state) = 0;
    virtual void SetText(const std::string& text1, const std::string& text2, const std::string& buttonText) = 0;
    virtual void SetProcessBar(float value) = 0;
    virtual void SetProcessBarShow(bool show, bool force) = 0;
    virtual void SetLoadingImageState(int32_t type, const std::string& address1, const std::string& address2, int32_t interval) = 0;
    virtual void SetShowJumpButton(bool show) = 0;
    virtual void StartPlayLoadingImage(bool immediately) = 0;
    virtual void PausePlayLoadingImage() = 0;
    virtual void CloseUI() = 0;
};
