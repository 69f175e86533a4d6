/*
 * Runs the launch update screen and the task that takes a launch from the network check to the
 * host object and the login panel. StartConnectServer numbers each run and starts UpdateRun, which
 * awaits ConnectStep, DownloadStep and ShowLoginStep in turn; the number lets a step see that a
 * newer run has replaced its own. ChangeState decides which widgets show and stores the state that
 * SetText and LateUpdate read, so the state has to be set before the text. Beside the run,
 * LateUpdate turns the loading pictures, which Start creates and OnDestroy destroys.
 */
#include "launch/res_update_panel.h"

#include <filesystem>
#include <mutex>

#include "core/base.h"
#include "core/game_manager.h"
#include "core/string_const.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/settings.h"
#include "engine/tween/tween.h"
#include "engine/world.h"
#include "launch/bundle_load_manager.h"
#include "launch/debug_config.h"
#include "launch/launch_hooks.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"

namespace {

using State = UIResUpdateStateEnum;

std::string Launcher(int32_t id) { return StringConst::GetText(id).value_or(""); }

// A missing key leaves `out` as it was, so a widget absent from the template stays null. This is
// why the methods below test each reference before use.
template <class T>
void ReadRef(const nlohmann::json& fields, const char* key, engine::Ref<T>& out) {
    if (fields.contains(key)) out = engine::Ref<T>(engine::ReferenceField<T>(fields, key));
}

template <class T>
void ReadRefs(const nlohmann::json& fields, const char* key, std::vector<engine::Ref<T>>& out) {
    // A missing or non-array field keeps the old list. Otherwise each item gives one entry, even
    // if it resolves to null, so that a position in Button_Jump still matches the same position in
    // m_JumpButtonUrl, and one in Text_Jump the same in m_TextJumpID.
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_array()) return;
    out.clear();
    for (const auto& item : *it) out.emplace_back(static_cast<T*>(engine::ResolveReference(item, engine::AssetType::Of<T>())));
}

template <class T>
void Show(const engine::Ref<T>& ref, bool show) {
    if (ref) ref->gameObject()->SetActive(show);
}

void ShowObject(const engine::Ref<engine::GameObject>& ref, bool show) {
    if (ref) ref->SetActive(show);
}

}  // namespace

void UI_ResUpdate_Panel_Update::RegisterComponentType() {
    static std::once_flag once;
    std::call_once(once, [] { engine::ComponentTypes::Register<UI_ResUpdate_Panel_Update>("UI_ResUpdate_Panel_Update"); });
}

void UI_ResUpdate_Panel_Update::Deserialize(const nlohmann::json& fields) {
    ReadRef(fields, "Text_LoadingDescribe", Text_LoadingDescribe);
    ReadRef(fields, "Text_LoadingSpeed", Text_LoadingSpeed);
    ReadRef(fields, "Text_LoadingFileName", Text_LoadingFileName);
    ReadRef(fields, "Text_ResetCache", Text_ResetCache);
    ReadRef(fields, "Slider_ProcessBar", Slider_ProcessBar);
    ReadRef(fields, "m_ObjProcessBar", m_ObjProcessBar);
    ReadRef(fields, "Node_LoadingImg", Node_LoadingImg);
    ReadRef(fields, "Button_ResetCache", Button_ResetCache);
    ReadRef(fields, "Button_LoadingImg", Button_LoadingImg);
    ReadRef(fields, "Image_Loading", Image_Loading);
    ReadRefs(fields, "Button_Jump", Button_Jump);
    ReadRefs(fields, "Text_Jump", Text_Jump);
}

// Covers the same twelve fields that Deserialize reads. A reference added there needs a line here
// too, or it is left out of the remapping.
void UI_ResUpdate_Panel_Update::RemapReferences(const engine::ReferenceMap& map) {
    for (auto* r : {&Text_LoadingDescribe, &Text_LoadingSpeed, &Text_LoadingFileName, &Text_ResetCache}) map.Remap(*r);
    map.Remap(Slider_ProcessBar);
    map.Remap(m_ObjProcessBar);
    map.Remap(Node_LoadingImg);
    map.Remap(Button_ResetCache);
    map.Remap(Button_LoadingImg);
    map.Remap(Image_Loading);
    for (auto& r : Button_Jump) map.Remap(r);
    for (auto& r : Text_Jump) map.Remap(r);
}

// ---------------- life cycle ----------------

void UI_ResUpdate_Panel_Update::Awake() {
    auto& settings = engine::Settings::Instance();
    // Gives the list exactly two entries, the size that SetLoadingImageState and OnButtonClick
    // test for. A stored setting wins over the built-in default.
    m_JumpButtonUrl = {settings.GetString(kJumpUrl1Key, kJumpUrl1Default), settings.GetString(kJumpUrl2Key, kJumpUrl2Default)};
    if (Text_ResetCache) Text_ResetCache->SetText(Launcher(109));
    ShowObject(Node_LoadingImg, false);
}

void UI_ResUpdate_Panel_Update::Start() {
    auto* view = gameObject()->GetComponent<ClientFramework::LuaBehaviour>();
    if (!view) view = gameObject()->AddComponent<ClientFramework::LuaBehaviour>();
    // The click handler may outlive this component, so it holds a Ref and tests it before calling
    // in.
    engine::Ref<UI_ResUpdate_Panel_Update> self(this);
    auto handler = [self](engine::GameObject* clicked) {
        if (self) self->OnButtonClick(clicked);
    };
    if (Button_LoadingImg) view->AddClick(Button_LoadingImg->gameObject(), handler);
    if (Button_ResetCache) view->AddClick(Button_ResetCache->gameObject(), handler);
    for (auto& button : Button_Jump)
        if (button) {
            // The link buttons start hidden and appear once SetShowJumpButton(true) is called with
            // a picture type other than 0.
            button->gameObject()->SetActive(false);
            view->AddClick(button->gameObject(), handler);
        }

    // Names and textures are filled in step and the sprites are made in the same order, so an
    // index that PictureCycle returns for `names` is also valid for m_SpriteArray.
    std::vector<std::string> names;
    std::vector<engine::Texture2D*> textures;
    for (engine::Object* o : engine::Resources::LoadAll(kPicturesFolder, engine::AssetType::Of<engine::Texture2D>())) {
        textures.push_back(static_cast<engine::Texture2D*>(o));
        names.push_back(o->name());
    }
    for (engine::Texture2D* t : textures)
        m_SpriteArray.emplace_back(engine::Sprite::Create(t, engine::Rect(0, 0, float(t->width()), float(t->height())), glm::vec2(0.5f)));
    Sprite_Loading_Index = PictureCycle(names);
}

// A deactivation ends the run's task: the handle is not kept past it. An earlier run that goes on
// (only this behaviour disabled) is still kept from making the host object by its run number.
void UI_ResUpdate_Panel_Update::OnDisable() { m_run = nullptr; }

void UI_ResUpdate_Panel_Update::OnDestroy() {
    // With the cycle emptied first, ShowNextLoadingImage returns early and cannot index sprites
    // that are being destroyed.
    Sprite_Loading_Index.clear();
    for (auto& sprite : m_SpriteArray)
        if (sprite) {
            // The texture is reached through its sprite, so it has to go before the sprite does.
            if (engine::Texture2D* texture = sprite->texture.get()) engine::DestroyImmediate(texture);
            engine::DestroyImmediate(sprite.get());
        }
    m_SpriteArray.clear();
    m_NowShowImgIndex = 0;
}

// For example, "pic_3", "pic_1", "pic_0", "pic_2" give {1, 0, 3}: index 0 is appended, index 1 has
// number 1 and goes to the front, index 2 is left out, index 3 is appended. The numbers other than
// 1 are not sorted, so the order in which the pictures were loaded shows through.
std::vector<int32_t> UI_ResUpdate_Panel_Update::PictureCycle(const std::vector<std::string>& names) {
    std::vector<int32_t> cycle;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        size_t bar = name.find('_');
        int32_t number = 0;
        try {
            number = ClientFramework::Util::ParseInt32(bar == std::string::npos ? name : name.substr(bar + 1));
        } catch (const std::exception&) {
            // A name without a readable number drops just that picture from the cycle; its sprite
            // is still created and destroyed with the rest.
            continue;
        }
        if (number <= 0) continue;  // the first picture, not part of the cycle
        if (number == 1)
            cycle.insert(cycle.begin(), int32_t(i));
        else
            cycle.push_back(int32_t(i));
    }
    return cycle;
}

void UI_ResUpdate_Panel_Update::LateUpdate() {
    if (m_CanShowLoadingImg && engine::Time::realtimeSinceStartup() - m_LastShowLoadingImgTime > m_ShowNextLoadingImgTime)
        ShowNextLoadingImage();
    // Only in ResUpdating does the bar follow the bundle manager. In the other states it is moved
    // by ConnectStep's tweens or by callers of SetProcessBar, which this line would otherwise
    // overwrite every frame.
    if (m_UI_State == State::ResUpdating) SetProcessBar(BundleLoadManager::LoadedProcess());
}

// Shows the picture at the current position, then steps on and wraps round: with three pictures,
// position 2 is followed by 0. Restarting the timer here means that a picture changed by a click
// also stays for the full interval.
void UI_ResUpdate_Panel_Update::ShowNextLoadingImage() {
    if (Sprite_Loading_Index.empty() || !m_CanShowLoadingImg) return;
    if (Image_Loading) {
        Image_Loading->SetColor(engine::Color(1, 1, 1, 1));
        Image_Loading->SetSprite(m_SpriteArray[size_t(Sprite_Loading_Index[size_t(m_NowShowImgIndex)])].get());
    }
    m_NowShowImgIndex = (m_NowShowImgIndex + 1) % int32_t(Sprite_Loading_Index.size());
    m_LastShowLoadingImgTime = engine::Time::realtimeSinceStartup();
}

void UI_ResUpdate_Panel_Update::OnButtonClick(engine::GameObject* clicked) {
    if (Button_ResetCache && clicked == Button_ResetCache->gameObject()) {
        if (ResourceUpdateModule* update = ResourceUpdateModule::GetInst()) update->DeleteLocalCacheDialog(false);
        return;
    }
    if (Button_LoadingImg && clicked == Button_LoadingImg->gameObject()) {
        ShowNextLoadingImage();
        return;
    }
    // The link buttons work only when the template has exactly two of them and Awake has filled
    // both addresses; otherwise the click is ignored.
    if (Button_Jump.size() != 2 || m_JumpButtonUrl.size() != 2) return;
    for (size_t i = 0; i < 2; ++i)
        if (Button_Jump[i] && clicked == Button_Jump[i]->gameObject()) LaunchUi::OpenUrl(m_JumpButtonUrl[i]);
}

// ---------------- display ----------------

void UI_ResUpdate_Panel_Update::HideDisplay() {
    Show(Text_LoadingDescribe, false);
    Show(Text_LoadingSpeed, false);
    ShowObject(m_ObjProcessBar, false);
    Show(Text_LoadingFileName, false);
}

// Sets all four widgets on each call, so nothing of the previous state stays visible. ForceUpdate
// and None fall to the default and show none of them.
void UI_ResUpdate_Panel_Update::ShowForState(State state) {
    bool describe = false, speed = false, bar = false, file = false;
    switch (state) {
    case State::ConnectServer:
    case State::ResTryUpdate: describe = bar = true; break;
    case State::FirstRunUnzip:
    case State::VerifyFiles: describe = file = bar = true; break;
    case State::ResUpdating: describe = bar = speed = true; break;
    case State::LoadResource: describe = true; break;
    default: break;
    }
    Show(Text_LoadingDescribe, describe);
    Show(Text_LoadingSpeed, speed);
    ShowObject(m_ObjProcessBar, bar);
    Show(Text_LoadingFileName, file);
}

void UI_ResUpdate_Panel_Update::ChangeState(State state) {
    HideDisplay();
    ShowForState(state);
    m_UI_State = state;
}

// The stored state picks the target of text2: the speed line in ResUpdating, the file line in the
// default case, nowhere in ConnectServer. In ForceUpdate both texts are dropped. The default case
// also fills the file line in states such as LoadResource, where ShowForState keeps it hidden.
void UI_ResUpdate_Panel_Update::SetText(const std::string& text1, const std::string& text2, const std::string&) {
    switch (m_UI_State) {
    case State::ConnectServer:
        if (Text_LoadingDescribe) Text_LoadingDescribe->SetText(text1);
        break;
    case State::ResUpdating:
        if (Text_LoadingDescribe) Text_LoadingDescribe->SetText(text1);
        if (Text_LoadingSpeed) Text_LoadingSpeed->SetText(text2);
        break;
    case State::ForceUpdate: break;
    default:
        if (Text_LoadingDescribe) Text_LoadingDescribe->SetText(text1);
        if (Text_LoadingFileName) Text_LoadingFileName->SetText(text2);
        break;
    }
}

void UI_ResUpdate_Panel_Update::SetProcessBar(float value) {
    if (Slider_ProcessBar) Slider_ProcessBar->SetValue(value);
}

// Overrides the bar's visibility until the next ChangeState, which sets it again from the state.
void UI_ResUpdate_Panel_Update::SetProcessBarShow(bool show, bool) { ShowObject(m_ObjProcessBar, show); }

void UI_ResUpdate_Panel_Update::SetLoadingImageState(int32_t type, const std::string& address1, const std::string& address2,
                                                     int32_t interval) {
    // The interval is compared with differences of realtimeSinceStartup, so it is in seconds. An
    // empty address keeps the one in use, whether that came from the settings, the default or an
    // earlier call.
    m_ShowNextLoadingImgTime = float(interval);
    m_ShowImageType = type;
    if (m_JumpButtonUrl.size() == 2) {
        if (!address1.empty()) m_JumpButtonUrl[0] = address1;
        if (!address2.empty()) m_JumpButtonUrl[1] = address2;
    }
}

void UI_ResUpdate_Panel_Update::SetShowJumpButton(bool show) {
    // With type 0 the call changes nothing, for showing and hiding alike, so SetLoadingImageState
    // has to set the type first.
    if (m_ShowImageType == 0) return;
    for (auto& button : Button_Jump) Show(button, show);
}

void UI_ResUpdate_Panel_Update::StartPlayLoadingImage(bool immediately) {
    m_CanShowLoadingImg = true;
    // Without `immediately` the current picture gets a full interval. With it, the last change is
    // dated back past the interval: for 2 seconds it becomes -3, and even at time 0 the difference
    // of 3 exceeds 2, so the next LateUpdate changes the picture.
    if (!immediately) m_LastShowLoadingImgTime = engine::Time::realtimeSinceStartup();
    else m_LastShowLoadingImgTime = -m_ShowNextLoadingImgTime - 1.0f;
}

void UI_ResUpdate_Panel_Update::PausePlayLoadingImage() { m_CanShowLoadingImg = false; }

void UI_ResUpdate_Panel_Update::CloseUI() { ClientFramework::PanelManager::ClosePanelUI(gameObject(), true); }

// ---------------- the update run ----------------

void UI_ResUpdate_Panel_Update::StartConnectServer() {
    // A run still waiting (a reset during its Download step) ends here, so only one goes on.
    if (m_run) StopCoroutine(m_run);
    m_run = nullptr;
    // The new number also marks older runs as out of date: their DownloadStep compares it before
    // making the host object.
    uint64_t run = ++m_runNumber;
    engine::TaskEntry* entry = StartCoroutine(UpdateRun(run));
    // The task may already have ended, or started another run, by the time StartCoroutine returns.
    // The handle is kept only if this run is still the latest and unfinished, so that m_run does
    // not point at a finished task.
    if (m_runNumber == run && entry && !entry->finished) m_run = entry;
}

void UI_ResUpdate_Panel_Update::StartReDownload() {
    // Runs the download step alone under the current number, so a run that is still waiting is not
    // replaced and remains the one that goes on to the login panel.
    StartCoroutine(DownloadStep(m_runNumber));
}

engine::Task UI_ResUpdate_Panel_Update::UpdateRun(uint64_t run) {
    ResourceUpdateModule* update = ResourceUpdateModule::GetInst();
    using Mode = ResourceUpdateModule::DataLoadModeEnum;
    if (update) {
        // On the first run in zip mode nothing has been unpacked yet, so the version file and
        // manifest are read further down, after the unzip.
        if (ResourceUpdateModule::DataLoadMode == Mode::ZipMode && !update->CheckIsFirstRun()) {
            update->ReadDPathVersinFile();
            update->LoadDPathABManifestFile();
        } else if (ResourceUpdateModule::DataLoadMode != Mode::ZipMode && update->ClientVersionType() == ClientVersionNewType::DPathNew) {
            update->LoadDPathABManifestFile();
        }
    }
    co_await ConnectStep();
    LaunchManager& launch = LaunchManager::Instance();
    // Without a group the run ends here, and it takes another StartConnectServer to go on.
    if (!launch.IsGetGroupOk) {
        m_run = nullptr;
        co_return;
    }
    if (DebugConfig::Instance().GetConfigType().find("ios_sp") != std::string::npos) ResourceUpdateModule::IsIOSSPMode = true;
    for (size_t i = 0; i < Text_Jump.size() && i < m_TextJumpID.size(); ++i)
        if (Text_Jump[i]) Text_Jump[i]->SetText(Launcher(m_TextJumpID[i]));

    // Fetched again because the module may have been destroyed or replaced while the connection
    // was awaited.
    update = ResourceUpdateModule::GetInst();
    if (update) {
        if (ResourceUpdateModule::DataLoadMode != Mode::ZipMode) {
            update->SaveBundleIdentifierVersionToPlayerPrefs();
        } else if (update->CheckIsFirstRun()) {
            co_await update->UnZipAllFilesToDPath();
            engine::Ref<ResourceUpdateModule> held(update);
            // A module that disappears counts as finished, otherwise this wait would never end.
            auto unzipped = [held] { return !held || held->UnZipABFilesOk(); };
            co_await engine::WaitUntil(unzipped);
            if (held) {
                held->ReadDPathVersinFile();
                held->LoadDPathABManifestFile();
            }
        }
    }
    if (ResourceUpdateModule::IsMiniClient()) SetShowJumpButton(true);
    if (ResourceUpdateModule* u = ResourceUpdateModule::GetInst()) u->ReadFileTxtVerify();
    HideDisplay();
    // SetText ignores its texts in this state, so the describing, speed and file lines and the bar
    // stay hidden until DownloadStep changes the state.
    m_UI_State = State::ForceUpdate;

    auto& hooks = LaunchHooks::Get();
    constexpr int32_t kCloseServerNotice = 1;
    std::error_code ec;
    bool marker = std::filesystem::exists(engine::Application::persistentDataPath() + "/" + kCloseServerMarker, ec);
    // The marker file in the persistent data folder suppresses the notice. Otherwise an existing
    // notice ends this run, and its callback begins a whole new one from the connection step.
    if (!marker && hooks.checkNoticeExist && hooks.checkNoticeExist(kCloseServerNotice)) {
        PausePlayLoadingImage();
        engine::Ref<UI_ResUpdate_Panel_Update> self(this);
        auto restart = [self] {
            if (!self) return;
            self->StartPlayLoadingImage(false);
            if (auto& close = LaunchHooks::Get().closeNoticeUI) close();
            self->StartConnectServer();
        };
        // not manual: the once-a-day rule decides whether it shows; the run ends either way
        if (hooks.showNoticeUI) hooks.showNoticeUI(kCloseServerNotice, restart, "", "", false);
        m_run = nullptr;
        co_return;
    }

    co_await DownloadStep(run);
    auto privacy = [] { return ClientFramework::GameManager::IsPrivacyOk; };
    co_await engine::WaitUntil(privacy);
    co_await ShowLoginStep();
    // An older run that was not stopped must not clear the handle of the run that replaced it.
    if (m_runNumber == run) m_run = nullptr;
}

engine::Task UI_ResUpdate_Panel_Update::ConnectStep() {
    ChangeState(State::ConnectServer);
    SetText(Launcher(104), "", "");
    SetProcessBar(0.0f);
    // Reset before the tween starts, since an earlier connection has left it true and the wait
    // below would pass at once.
    m_BarDone = false;
    engine::Ref<UI_ResUpdate_Panel_Update> self(this);
    auto set = [self](float v) {
        if (self) self->SetProcessBar(v);
    };
    engine::Tweens::Float(0.0f, 0.9f, 1.0f, set)->SetEase(engine::Ease::Linear).SetTarget(this).OnComplete([self] {
        if (self) self->m_BarDone = true;
    });
    co_await LaunchManager::Instance().Connect();
    auto barDone = [self] { return !self || self->m_BarDone; };
    // Waits for both the connection and the bar. A connection made after 0.3 seconds still waits
    // for the one-second tween; one that takes 3 seconds leaves the bar resting at 0.9. The
    // closing tween to 1 is not awaited, so the run goes on while it plays.
    co_await engine::WaitUntil(barDone);
    float from = Slider_ProcessBar ? Slider_ProcessBar->value() : 0.9f;
    engine::Tweens::Float(from, 1.0f, 0.1f, set)->SetEase(engine::Ease::Linear).SetTarget(this);
}

engine::Task UI_ResUpdate_Panel_Update::DownloadStep(uint64_t run) {
    ChangeState(State::ResTryUpdate);
    co_await LaunchManager::Instance().Download();
    // One host object: a later run, or a fresh Download step of the same run that got there
    // first, has made it already.
    if (run != m_runNumber || engine::GameObject::Find("GameManager")) {
        engine::Log::Warning("[UI_ResUpdate_Panel_Update]the host object exists already; not made again");
        co_return;
    }
    // The name is the one that the check above looks for, so the two have to change together.
    engine::GameObject::Create("GameManager")->AddComponent<Main>();
}

engine::Task UI_ResUpdate_Panel_Update::ShowLoginStep() {
    auto& hooks = LaunchHooks::Get();
    // The hooks are read afresh at each poll, so one installed later is noticed. While it is unset
    // or returns false, the run stays here.
    auto exists = [] {
        auto& h = LaunchHooks::Get();
        return h.loginManagerExists && h.loginManagerExists();
    };
    co_await engine::WaitUntil(exists);
    if (hooks.showLoginPanel) hooks.showLoginPanel();
    SetText(Launcher(205), "", "");
}
