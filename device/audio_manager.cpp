/*
 * Plays table sounds, music and directly supplied clips through a pool of AudioSource objects. A
 * request borrows a PlayingInfo, fills in its clip and starts it; a timer then replays it or stops
 * it, and RetrieveSource puts it back in the pool. Each loan has a fresh number in use, which
 * delayed callbacks compare to notice that their entry was returned or lent again. Requests by id
 * need Init first, and Update has to run for timers to advance. AudioCtrl and PlaySoundID are
 * components that feed requests into the manager.
 */
#include "device/audio_manager.h"

#include <algorithm>
#include <stdexcept>

#include "core/facade.h"
#include "core/lua_manager.h"
#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/json_read.h"
#include "engine/text/utf16.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "resources/asset_bundle_module.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

// Decides which of the two listener position setters takes effect; the other one is ignored.
bool AudioManager::CameraModuleMode = true;
// Shared by all managers of the process, which is why the process reset clears it and not a single
// manager.
engine::Ref<engine::AudioListener> AudioManager::m_kListener;

namespace {
// The silence between the plays of a unit played several times, and after the last.
constexpr float kPlayGap = 0.15f;

// Runs during static initialisation, so the component type names and the reset are registered
// before main code looks for them.
const bool kTypes = [] {
    engine::ComponentTypes::Register<AudioCtrl>("AudioCtrl");
    engine::ComponentTypes::Register<PlaySoundID>("PlaySoundID");
    engine::ComponentTypes::Register<SoundID>("SoundID");
    engine::World::AddProcessReset(&AudioManager::ResetProcessState);
    return true;
}();

std::string BundleOf(const std::string& clipPath) { return engine::ToLowerAscii(clipPath); }

// Gives back one music load. Each LoadBGM that delivered a clip needs a matching call, made either
// by RetrieveSource or by the load callback when the clip is not used.
void ReleaseMusicBundle(const std::string& clipPath) {
    if (auto* bundles = AssetBundleModule::GetInst()) bundles->ReleaseResource(BundleOf(clipPath), "");
}

AudioManager* Registered() { return AppFacade::Instance().GetManager<AudioManager>(ManagerName::AudioMgr); }

// Leaves id as it was when the member is missing or not an integer, so a text such as "5" is
// ignored.
void ReadSoundId(const nlohmann::json& fields, int32_t& id) {
    if (auto it = fields.find("soundID"); it != fields.end() && it->is_number_integer()) id = engine::NumberAs<int32_t>(*it, "soundID");
}
}  // namespace

void AudioManager::ResetProcessState() {
    CameraModuleMode = true;
    m_kListener = {};
}

// ---- timers ----

AudioTimers::Handle AudioTimers::Wait(float seconds, std::function<void()> action) {
    // The list and the caller share the timer, so stopping it through the returned handle also
    // reaches the list: OnUpdate skips a stopped timer and then removes it.
    auto timer = std::make_shared<Timer>();
    timer->remaining = seconds;
    timer->action = std::move(action);
    m_timers.push_back(timer);
    return timer;
}

void AudioTimers::OnUpdate(float seconds) {
    // A timer's action may add timers: those wait for the next update.
    const size_t count = m_timers.size();
    for (size_t i = 0; i < count && i < m_timers.size(); ++i) {
        // The handle is copied because an action may add timers, which can move the vector's
        // storage and would leave a reference dangling.
        Handle timer = m_timers[i];
        if (timer->stopped) continue;
        // A wait of 0.5 with updates of 0.2 leaves 0.3, then 0.1, then -0.1, and fires on the
        // third update.
        timer->remaining -= seconds;
        if (timer->remaining > 0) continue;
        // Marked before the action runs, so the timer fires once and is removed below even if its
        // action starts new timers.
        timer->stopped = true;
        auto action = std::move(timer->action);
        if (action) action();
    }
    // Removal waits until the loop is over, because erasing inside it would shift the indices.
    std::erase_if(m_timers, [](const Handle& t) { return t->stopped; });
}

// ---- table ----

void AudioManager::LoadTable() {
    // Rows are merged into m_Configs: a repeated id replaces the earlier row. A missing table
    // raises, which ends Init before the manager counts as initialised.
    auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes("ui/AudioConfig");
    if (!bytes) throw std::runtime_error("the sound table ui/AudioConfig is missing");
    for (ClientFramework::ConfigRow& row : ClientFramework::JsonManager::ParseConfigRows(std::move(*bytes))) {
        AudioConfig config;
        config.Priority = row.GetInt("priority");
        // The table holds times in milliseconds and volumes in percent: a fade of 800 becomes 0.8
        // seconds, and a ctrl_bgm of 30 becomes a rate of 0.3.
        config.FadeinTime = float(row.GetInt("ctrl_fadein")) * 0.001f;
        config.FadeoutTime = float(row.GetInt("ctrl_fadeout")) * 0.001f;
        config.BgmCtrl.VolumeRate = float(row.GetInt("ctrl_bgm")) * 0.01f;
        config.BgmCtrl.CtrlTime = float(row.GetInt("ctrl_time")) * 0.001f;
        if (auto content = row.GetList("content")) {
            for (ClientFramework::ConfigValue cell : *content) {
                ClientFramework::ConfigObject unit = cell.AsObject();
                AudioConfig::ClipUnit clip;
                // Members absent from a unit keep the defaults of ClipUnit.
                if (auto path = unit.Find("path")) clip.ClipPath = std::string(path->AsText());
                if (auto times = unit.Find("times")) clip.PlayTimes = times->ToInt32();
                if (auto volume = unit.Find("volume")) clip.Volume = float(volume->ToInt32()) / 100.0f;
                config.m_Clips.push_back(std::move(clip));
            }
        }
        m_Configs[row.GetInt("id")] = std::move(config);
    }
}

// May run again after Clear: the table is reloaded, while the root object, the listener and the
// scene hook are created only if they do not exist yet.
void AudioManager::Init() {
    LoadTable();
    if (!m_AudioSourceRoot) {
        engine::GameObject* root = engine::GameObject::Create("AudioSource");
        root->transform()->SetParent(transform(), false);
        m_AudioSourceRoot = root;
    }
    CreateAudioListener();
    if (!m_sceneListener)
        m_sceneListener = engine::SceneManager::AddSceneLoaded([self = engine::Ref<AudioManager>(this)](engine::Scene* scene, engine::LoadSceneMode) {
            // The hook may fire after the manager is gone, so it holds a Ref and checks it. It
            // merely notes the scene; Update does the work once the scene counts as loaded.
            if (!self) return;
            self->m_lastLoadedScene = scene->handle();
            self->m_bTryRemoveAL = true;
        });
    // Set last, so that requests by id are refused until the table and the root object are there.
    m_bIsInited = true;
}

void AudioManager::Clear() {
    m_bIsInited = false;
    m_Configs.clear();
    // Stop removes entries from m_ActiveSrcs, so the loop below works on a copy; walking the map
    // itself would use an erased iterator.
    std::vector<PlayingInfo*> active;
    active.reserve(m_ActiveSrcs.size());
    for (auto& [source, info] : m_ActiveSrcs) active.push_back(info);
    // The newest request first.
    std::sort(active.begin(), active.end(), [](const PlayingInfo* a, const PlayingInfo* b) { return a->use > b->use; });
    for (PlayingInfo* info : active) Stop(info->Source.get());
    m_CacheClips.clear();
}

void AudioManager::OnDestroy() {
    if (m_sceneListener) engine::SceneManager::RemoveSceneLoaded(m_sceneListener);
    // 0 means that no hook is registered, the state Init tests before adding one.
    m_sceneListener = 0;
}

// ---- sources ----

const AudioManager::PlayingInfo* AudioManager::Info(engine::AudioSource* source) const {
    // Looks up the pointer without dereferencing it, so null or a source no longer in use gives
    // null.
    auto it = m_ActiveSrcs.find(source);
    return it == m_ActiveSrcs.end() ? nullptr : it->second;
}

// Lends a pooled entry, the one returned longest ago first, or creates a new one with its own
// source. m_infos owns the entries for good, so an entry whose source was destroyed leaves the
// queue but stays valid for callbacks that still point to it.
AudioManager::PlayingInfo* AudioManager::GetEmptyPlayInfo() {
    PlayingInfo* info = nullptr;
    while (!m_CacheSrc.empty() && !info) {
        info = m_CacheSrc.front();
        m_CacheSrc.pop_front();
        if (!info->Source) info = nullptr;  // its object went with a scene change
    }
    if (!info) {
        engine::GameObject* go = engine::GameObject::Create("AudioSource");
        if (m_AudioSourceRoot) go->transform()->SetParent(m_AudioSourceRoot->transform(), false);
        auto* source = go->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        m_infos.push_back(std::make_unique<PlayingInfo>());
        info = m_infos.back().get();
        info->Source = source;
    }
    engine::AudioSource* source = info->Source.get();
    // A pooled source still has the settings of its last sound. Pitch, position, distance and loop
    // are put back here, since later code changes them only when it needs to.
    source->SetPitch(1.0f);
    source->transform()->SetLocalPosition(glm::vec3(0));
    _SetMaxDistance(source, -1);
    source->loop = false;
    // A new number for each loan; 0 marks an entry that is idle.
    info->use = ++m_uses;
    info->Timer = nullptr;
    m_ActiveSrcs[source] = info;
    return info;
}

// A positive distance makes the sound positional, fading linearly up to that distance. Zero or
// less makes it non-positional, which is how GetEmptyPlayInfo undoes an earlier positional use.
void AudioManager::_SetMaxDistance(engine::AudioSource* source, float maxDistance) {
    if (maxDistance > 0) {
        source->minDistance = 0;
        source->maxDistance = maxDistance;
        source->spatialBlend = 1;
        source->rolloffMode = engine::AudioRolloffMode::Linear;
    } else {
        source->minDistance = 1;
        source->maxDistance = 500;
        source->spatialBlend = 0;
        source->rolloffMode = engine::AudioRolloffMode::Logarithmic;
    }
}

// Returns a source to the pool without calling Stop on it. A source that is not active is ignored,
// so a second call cannot queue the same entry twice.
void AudioManager::RetrieveSource(engine::AudioSource* source) {
    if (!source) return;
    auto it = m_ActiveSrcs.find(source);
    if (it == m_ActiveSrcs.end()) return;
    PlayingInfo* info = it->second;
    // The pending timer goes first; otherwise it would stay in the list although its sound has
    // ended.
    if (info->Timer) {
        info->Timer->Stop();
        info->Timer = nullptr;
    }
    if (source == m_CurBGM.get()) {
        m_CurBGM = {};
        // Fades keep writing the volume of this source. Left running, they would change the next
        // sound that borrows it.
        engine::Tweens::Kill(source);
        _bgmFadeTween = nullptr;
        ReleaseMusicBundle(info->Clip.ClipPath);
    }
    source->SetClip(nullptr);
    // No loan has the number 0, so callbacks from the finished loan no longer match.
    info->use = 0;
    m_ActiveSrcs.erase(it);
    m_CacheSrc.push_back(info);
}

void AudioManager::Stop(engine::AudioSource* source) {
    if (!source) return;
    source->Stop();
    RetrieveSource(source);
}

void AudioManager::StopBGM() {
    ++m_bgmRequest;  // a music request still loading must not start after this
    Stop(m_CurBGM.get());
}

// ---- requests ----

engine::AudioSource* AudioManager::Play(SoundType type, int32_t id) {
    if (!m_bIsInited) return nullptr;
    auto config = m_Configs.find(id);
    if (config == m_Configs.end()) {
        engine::Log::Warning("Can't play audio for id=" + std::to_string(id));
        if (auto* lua = ClientFramework::LuaManager::Registered()) {
            try {
                // Logs the Lua stack so that the script asking for the unknown id can be found. An
                // error in doing so is logged, and the request still just returns null.
                lua->DoString("Debug.LogWarning(debug.traceback())");
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("[AudioManager] traceback failed: ") + e.what());
            }
        }
        return nullptr;
    }
    const auto& clips = config->second.m_Clips;
    // Checked before an entry is borrowed: an empty list has nothing to pick from, and the entry
    // would not be returned.
    if (clips.empty()) return nullptr;
    PlayingInfo* info = GetEmptyPlayInfo();
    info->Id = id;
    // One clip per request is picked at random, so several units in a row are variants of a sound
    // and not a sequence.
    info->Clip = clips[size_t(engine::Random::Range(0, int(clips.size())))];
    info->Type = type;
    return _Play(info, &config->second.BgmCtrl);
}

// The sound has already started when position and distance are set. With maxDistance zero or less
// it stays non-positional, whatever the position.
engine::AudioSource* AudioManager::Play(SoundType type, int32_t id, const glm::vec3& position, float maxDistance) {
    engine::AudioSource* source = Play(type, id);
    if (!source) return nullptr;
    source->transform()->SetPosition(position);
    _SetMaxDistance(source, maxDistance);
    return source;
}

engine::AudioSource* AudioManager::Play(SoundType type, engine::AudioClip* clip, const glm::vec3& position, bool isLoop,
                                        const AudioConfig::VolumeCtrl* ctrl) {
    // Needs the root object but no table row, so clips handed in directly do not depend on the
    // initialised flag.
    if (!m_AudioSourceRoot) return nullptr;
    PlayingInfo* info = GetEmptyPlayInfo();
    info->Id = 0;
    info->Type = type;
    // The unit is built by hand: no path, and 0 plays for a loop or 1 for a single play.
    // SkillVolume goes in here and _Play multiplies it by SEVolume.
    info->Clip = AudioConfig::ClipUnit{"", type == SoundType::Skill ? SkillVolume : 1.0f, isLoop ? 0 : 1};
    info->Source->transform()->SetPosition(position);
    info->Source->SetClip(clip);
    return _Play(info, ctrl);
}

engine::AudioSource* AudioManager::_Play(PlayingInfo* info, const AudioConfig::VolumeCtrl* ctrl) {
    engine::AudioSource* source = info->Source.get();
    // Zero or fewer plays means endless: the source loops by itself and ends when something stops
    // it.
    if (info->Clip.PlayTimes <= 0) source->loop = true;
    switch (info->Type) {
        case SoundType::SE: {
            engine::AudioClip* clip = nullptr;
            // Effects are cached by path. A failed load is not cached, so the next request tries
            // again; with no clip the counting _Play below returns the source and the request
            // gives null.
            if (auto cached = m_CacheClips.find(info->Clip.ClipPath); cached != m_CacheClips.end()) clip = cached->second.get();
            if (!clip && !info->Clip.ClipPath.empty())
                if (auto* bundles = AssetBundleModule::GetInst())
                    if ((clip = bundles->LoadSE(info->Clip.ClipPath))) m_CacheClips[info->Clip.ClipPath] = clip;
            source->SetClip(clip);
            break;
        }
        case SoundType::BGM: {
            // _PlayBGM may return the entry at once, which changes use. The caller then gets null
            // instead of a source that is back in the pool.
            const uint64_t use = info->use;
            _PlayBGM(info);
            return info->use == use ? source : nullptr;
        }
        case SoundType::Skill: break;
    }
    // The unit's volume scales the global one: 0.5 times 0.8 gives 0.4.
    source->volume = SEVolume * info->Clip.Volume;
    CtrlBGM(ctrl);
    return _Play(info, info->Clip.PlayTimes) ? source : nullptr;
}

// Starts the clip and counts down its plays: a count of 3 leads to calls with 2 and 1, and the
// timer of the last one stops the source. With a count of 0 or less the timer does nothing, and
// the looping source goes on.
bool AudioManager::_Play(PlayingInfo* info, int32_t count) {
    engine::AudioSource* source = info->Source.get();
    if (source->isPlaying()) return true;
    if (!source->clip()) {
        Stop(source);
        return false;
    }
    source->Play();
    const uint64_t use = info->use;
    // The gap added to the length lets the source finish before the replay; while isPlaying is
    // still true, _Play would return without starting it or setting a new timer.
    info->Timer = m_Timer.Wait(source->clip()->length + kPlayGap, [this, info, use, count] {
        // The entry may have been returned or lent again during the wait; this timer must not stop
        // someone else's sound.
        if (info->use != use) return;
        info->Timer = nullptr;
        if (count == 1)
            Stop(info->Source.get());
        else if (count > 1)
            _Play(info, count - 1);
    });
    return true;
}

// Replaces the current music. The old piece stops at once and the new one starts when its load
// calls back, so there is silence in between. Asking for the id already playing gives the borrowed
// entry back and leaves the music alone.
void AudioManager::_PlayBGM(PlayingInfo* info) {
    if (const PlayingInfo* current = Info(m_CurBGM.get()); current && current->Id == info->Id) {
        RetrieveSource(info->Source.get());  // the same music is never restarted
        return;
    }
    Stop(m_CurBGM.get());
    auto* bundles = AssetBundleModule::GetInst();
    if (!bundles) {
        RetrieveSource(info->Source.get());
        return;
    }
    // Numbers the request: if A is asked for and then B before A has loaded, A's callback finds a
    // newer number and gives its clip back.
    const uint64_t request = ++m_bgmRequest;
    const uint64_t use = info->use;
    // Copied because info->Clip may belong to another sound by the time the load ends, and the
    // release needs the path that was loaded.
    const std::string path = info->Clip.ClipPath;
    bundles->LoadBGM(path, [self = engine::Ref<AudioManager>(this), info, use, request, path](engine::AudioClip* clip) {
        AudioManager* m = self.get();
        // A request that a newer one or StopBGM superseded, or whose source was stopped
        // meanwhile, gives back what it holds.
        const bool stillHeld = m && info->use == use;
        if (!stillHeld || request != m->m_bgmRequest || !clip) {
            // The entry is returned only while this request still holds it; a new number in use
            // means it already went back.
            if (stillHeld) m->RetrieveSource(info->Source.get());
            // m_CurBGM was never set to this clip, so RetrieveSource does not release its bundle
            // and it has to happen here.
            if (clip) ReleaseMusicBundle(path);
            return;
        }
        m->Stop(m->m_CurBGM.get());
        engine::AudioSource* source = info->Source.get();
        m->m_CurBGM = source;
        source->SetClip(clip);
        // Music starts silent and rises to its target within one second. Naming the source as the
        // tween's target lets RetrieveSource end the rise early.
        source->volume = 0;
        m->_Play(info, info->Clip.PlayTimes);
        const float target = info->Clip.Volume * m->BgmVolume;
        engine::Tweens::To([source] { return source->volume; }, [source](float v) { source->volume = v; }, target, 1.0f)
            ->SetTarget(source);
    });
}

// ---- music volume ----

void AudioManager::CtrlBGM(const AudioConfig::VolumeCtrl* ctrl) {
    // Lowers the music while another sound plays. No control, or a rate of 1 or more, means the
    // music stays as it is.
    if (!ctrl || ctrl->VolumeRate >= 1.0f) return;
    // A further lowering restarts the wait, so the music comes back after the last request and not
    // in the middle of it.
    if (_resetTimer) _resetTimer->Stop();
    FadeBGMTo(ctrl->VolumeRate, false, {});
    _resetTimer = m_Timer.Wait(ctrl->CtrlTime, [this] {
        _resetTimer = nullptr;
        _ResetBGMVolume();
    });
}

// Moves the current music to clip volume times factor times BgmVolume: 0.8, 0.5 and 0.5 give 0.2.
// The duration comes from the music's own table row. Without music or a row there is nothing to
// fade and onFinish runs immediately.
void AudioManager::FadeBGMTo(float factor, bool isFadein, std::function<void()> onFinish) {
    const PlayingInfo* info = Info(m_CurBGM.get());
    auto config = info ? m_Configs.find(info->Id) : m_Configs.end();
    if (!info || config == m_Configs.end()) {
        if (onFinish) onFinish();
        return;
    }
    const float duration = isFadein ? config->second.FadeinTime : config->second.FadeoutTime;
    // The earlier fade has to end first, or both would write the same volume.
    if (_bgmFadeTween) _bgmFadeTween->Kill(false);
    _bgmFadeTween = nullptr;
    const float target = info->Clip.Volume * factor * BgmVolume;
    engine::AudioSource* source = m_CurBGM.get();
    if (duration <= 0) {
        source->volume = target;
        if (onFinish) onFinish();
        return;
    }
    _bgmFadeTween = engine::Tweens::To([source] { return source->volume; }, [source](float v) { source->volume = v; }, target, duration);
    _bgmFadeTween->SetTarget(source).OnComplete([self = engine::Ref<AudioManager>(this), onFinish = std::move(onFinish)] {
        // A finished tween must not be killed by the next fade, so its handle is dropped here.
        if (self) self->_bgmFadeTween = nullptr;
        if (onFinish) onFinish();
    });
}

// Fades to silence within one second but neither stops nor returns the source; that is left to
// finish. A null source calls finish with null right away.
void AudioManager::_FadeOut(engine::AudioSource* source, std::function<void(engine::Tween*)> finish) {
    if (!source) {
        if (finish) finish(nullptr);
        return;
    }
    auto tween = engine::Tweens::To([source] { return source->volume; }, [source](float v) { source->volume = v; }, 0.0f, 1.0f);
    // The callback keeps the plain pointer, since a counted handle to the tween inside its own
    // callback would keep it alive.
    engine::Tween* raw = tween.get();
    tween->SetTarget(source).OnComplete([raw, finish = std::move(finish)] {
        if (finish) finish(raw);
    });
}

// The value is stored even without music, and the next piece rises to it. Running music takes it
// at once, without a fade.
void AudioManager::SetBgmVolume(float v) {
    BgmVolume = v;
    const PlayingInfo* info = Info(m_CurBGM.get());
    if (!info) return;
    engine::AudioListener::SetVolume(1.0f);
    m_CurBGM->volume = info->Clip.Volume * v;
}

// Changes all active sources but the current music. Music still loading is touched too, but its
// callback sets the volume to 0 before it starts.
void AudioManager::SetSEVolume(float v) {
    SEVolume = v;
    for (auto& [source, info] : m_ActiveSrcs)
        if (source != m_CurBGM.get()) source->volume = info->Clip.Volume * v;
}

// ---- listener ----

void AudioManager::CreateAudioListener() {
    // The Ref tests false once its object is destroyed, so a later Init creates a new listener.
    if (m_kListener) return;
    engine::GameObject* go = engine::GameObject::Create("AudioListener");
    go->transform()->SetParent(transform(), false);
    m_kListener = go->AddComponent<engine::AudioListener>();
}

void AudioManager::SetAudioListenerPosCameraModule(const glm::vec3& position) {
    if (CameraModuleMode && m_kListener) m_kListener->transform()->SetPosition(position);
}

void AudioManager::SetAudioListenerPos(const glm::vec3& position) {
    if (!CameraModuleMode && m_kListener) m_kListener->transform()->SetPosition(position);
}

void AudioManager::SilenceSceneListeners() {
    engine::Scene* scene = nullptr;
    for (engine::Scene* s : engine::World::Current().loadedScenes())
        if (s->handle() == m_lastLoadedScene) scene = s;
    // The flag is still set here, so a scene that is not fully loaded is tried again on the next
    // Update.
    if (!scene || !scene->isLoaded()) return;
    m_bTryRemoveAL = false;
    for (engine::GameObject* root : scene->GetRootGameObjects()) {
        if (!root->activeInHierarchy()) continue;
        for (engine::AudioListener* listener : root->GetComponentsInChildren<engine::AudioListener>(false))
            if (listener->enabled() && listener != m_kListener.get()) listener->SetEnabled(false);
    }
    // The main camera may belong to a different scene than the one just loaded, so its listener is
    // handled separately. The manager's own listener is left enabled in both places.
    if (engine::Camera* main = engine::Camera::main())
        if (auto* listener = main->gameObject()->GetComponent<engine::AudioListener>(); listener && listener != m_kListener.get())
            listener->SetEnabled(false);
}

void AudioManager::Update() {
    // Unscaled time keeps replays and music recovery running while game time is slowed or paused.
    m_Timer.OnUpdate(engine::Time::unscaledDeltaTime());
    if (m_bTryRemoveAL) SilenceSceneListeners();
}

// ---- voices ----

std::string_view VoiceTypeName(VoiceType type) {
    // The order has to match the values of VoiceType and the list in Suffixes. Values outside it,
    // negative ones included, give "Unknown".
    static constexpr std::string_view kNames[] = {"None",   "Idle1",  "Idle2",  "Die",    "EvoFront", "EvoAfter",
                                                  "Skill1", "Skill2", "Skill3", "Skill4", "Skill5",   "Skill6",
                                                  "Skill7", "Skill8", "Skill9", "Skill10"};
    size_t i = size_t(type);
    return i < std::size(kNames) ? kNames[i] : std::string_view("Unknown");
}

const std::vector<std::string>& AudioCtrl::Suffixes() {
    // The index is the VoiceType value: entry 3, "_die", belongs to Die. Entry 0 stands for None,
    // and the loops in InitAudio start at 1.
    static const std::vector<std::string> suffixes = {"",          "_idle_01",  "_idle_02",  "_die",      "_evo_front", "_evo_after",
                                                      "_skill_01", "_skill_02", "_skill_03", "_skill_04", "_skill_05",  "_skill_06",
                                                      "_skill_07", "_skill_08", "_skill_09", "_skill_10"};
    return suffixes;
}

void AudioCtrl::Deserialize(const nlohmann::json& fields) {
    auto it = fields.find("Clips");
    // Returns before the clear, so missing or malformed data keeps the present clips.
    if (it == fields.end() || !it->is_array()) return;
    Clips.clear();
    for (const auto& ref : *it)
        Clips.emplace_back(static_cast<engine::AudioClip*>(engine::ResolveReference(ref, engine::AssetType::Of<engine::AudioClip>())));
}

// Sorts the clips into voice kinds by name. The first named clip supplies the base name, with
// prefix and suffixes removed: after the prefix, "hero_skill_01" gives "hero". A clip is then
// entered if its name is exactly prefix, base and a known suffix, ignoring ASCII case; others are
// passed over without a message.
void AudioCtrl::InitAudio() {
    _audioMgr = Registered();
    const auto& suffixes = Suffixes();
    std::string base;
    for (const auto& clip : Clips)
        if (clip && !clip->name().empty()) {
            base = engine::ToLowerAscii(clip->name());
            // The count is fixed at three and so has to agree with the length of AudioPrefix.
            if (base.starts_with(AudioPrefix)) base.erase(0, 3);
            for (size_t i = 1; i < suffixes.size(); ++i)
                for (size_t at; (at = base.find(suffixes[i])) != std::string::npos;) base.erase(at, suffixes[i].size());
            break;
        }
    for (const auto& clip : Clips) {
        if (!clip || clip->name().empty()) continue;
        const std::string name = engine::ToLowerAscii(clip->name());
        for (size_t i = 1; i < suffixes.size(); ++i) {
            if (name != AudioPrefix + base + suffixes[i]) continue;
            // emplace keeps the existing entry, so the first clip of a kind stays. The duplicate
            // is logged and ends the registration, leaving later clips out.
            if (!_nameDict.emplace(int32_t(i), clip).second) {
                engine::Log::Error("[AudioCtrl] two voices of the kind " + std::string(VoiceTypeName(VoiceType(i))) + " on " +
                                   gameObject()->name());
                return;
            }
            break;
        }
    }
}

// None gives null without a message. For other kinds a missing clip is a warning unless hideLog is
// set, for callers that expect gaps.
engine::AudioClip* AudioCtrl::GetClip(VoiceType type, bool hideLog) const {
    if (type == VoiceType::None) return nullptr;
    auto it = _nameDict.find(int32_t(type));
    engine::AudioClip* clip = it == _nameDict.end() ? nullptr : it->second.get();
    if (!clip && !hideLog) engine::Log::Warning("找不到声音内容：" + std::string(VoiceTypeName(type)));
    return clip;
}

engine::AudioSource* AudioCtrl::Play(VoiceType type, const glm::vec3& position, bool isLoop, const AudioConfig::VolumeCtrl* ctrl,
                                     bool hideLog) {
    engine::AudioClip* clip = GetClip(type, hideLog);
    if (!clip) return nullptr;
    // Uses the manager remembered by InitAudio and asks the registry when there is none or it has
    // been destroyed.
    AudioManager* manager = _audioMgr ? _audioMgr.get() : Registered();
    return manager ? manager->Play(SoundType::Skill, clip, position, isLoop, ctrl) : nullptr;
}

// ---- click sounds ----

void PlaySoundID::Deserialize(const nlohmann::json& fields) { ReadSoundId(fields, soundID); }

// Hooks the sound to a Button, or to a Toggle if there is no Button; a Toggle sounds when switched
// on and when switched off. The listeners hold a Ref, because the control may outlive this
// component.
void PlaySoundID::Start() {
    if (auto* button = gameObject()->GetComponent<engine::Button>()) {
        button->onClick.AddListener([self = engine::Ref<PlaySoundID>(this)] {
            if (self) self->PlayButtonSound();
        });
    } else if (auto* toggle = gameObject()->GetComponent<engine::Toggle>()) {
        toggle->onValueChanged.AddListener([self = engine::Ref<PlaySoundID>(this)](bool) {
            if (self) self->PlayButtonSound();
        });
    }
}

void PlaySoundID::PlayButtonSound() {
    // Without a registered manager the click is silent; an unknown soundID ends in the warning of
    // AudioManager::Play.
    if (AudioManager* manager = Registered()) manager->Play(SoundType::SE, soundID);
}

void SoundID::Deserialize(const nlohmann::json& fields) { ReadSoundId(fields, soundID); }
