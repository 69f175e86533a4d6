/*
 * Runs one pooled character: finds its named nodes, forwards clip requests to its AnimationCtrl
 * and times its hurt and death sequences. Initialize readies the instance for a use and Release
 * ends that use. OnUpdate drives two timer managers, m_kTimerMgr for the return to idle and the
 * death effect, and m_kDeathTimerMgr for the release that ends a death; without those updates
 * neither sequence finishes. Calls that start a clip create the AnimationCtrl on demand, while
 * stop and query calls do nothing without one.
 */
#include "battle/velt_actor_ctrl.h"

#include <cstdio>

#include "battle/velt_battle_engine.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/renderer.h"

namespace {

// Registers the component under its name during static initialization; the bool exists only to
// carry that initializer.
[[maybe_unused]] const bool g_actorCtrlType = [] {
    engine::ComponentTypes::Register<VeltActorCtrl>("VeltActorCtrl");
    return true;
}();

// Indexed by the value of RootType, so this order and the enum have to change together.
const std::array<std::string, kRootTypeCount>& RootNames() {
    static const std::array<std::string, kRootTypeCount> names = [] {
        std::array<std::string, kRootTypeCount> n;
        n[0] = "Root";
        n[1] = "Body";
        n[2] = "Shadow";
        n[3] = "SAlarm";
        n[4] = "Bip01 Spine1";
        n[5] = "Socket_Cast";
        n[6] = "Socket_Head";
        for (int v = 7; v <= 26; ++v) {
            char socket[16];
            // Value 7 becomes Socket_001 and value 26 becomes Socket_020.
            std::snprintf(socket, sizeof socket, "Socket_%03d", v - 6);
            n[size_t(v)] = socket;
        }
        n[27] = "Name_01";
        n[28] = "RootBuff";
        n[29] = "Collider";
        return n;
    }();
    return names;
}

constexpr const char* kToonShaders[] = {"VoskGame/Character/Standard_Toon_light", "VoskGame/Character/Standard_Toon_Hair_light"};

}  // namespace

const std::string& RootTypeNodeName(RootType type) {
    static const std::string none;
    int32_t v = int32_t(type);
    return v >= 0 && v < kRootTypeCount ? RootNames()[size_t(v)] : none;
}

void VeltActorCtrl::EnsureAnimCtrl() {
    if (!m_kAnimCtrl) m_kAnimCtrl = std::make_shared<AnimationCtrl>(*this);
}

void VeltActorCtrl::Initialize(int32_t formationId, int32_t forceId) {
    GameBase::PoolCtrl::Initialize(false);
    ForceID = forceId;
    FormationID = formationId;
    EnsureAnimCtrl();
    // The names are read before a clip is called by type, and Stop ends what an earlier use may
    // have left playing before idle starts.
    m_kAnimCtrl->SetAnimNames();
    m_kAnimCtrl->Stop();
    m_kAnimCtrl->CallAnim(AnimType::IDLE);
    if (!m_kAudioCtrl) {
        m_kAudioCtrl = GetComponent<AudioCtrl>();
        if (m_kAudioCtrl) m_kAudioCtrl->InitAudio();
    }
    // Show takes its height from this position, so the actor has to be placed before Initialize is
    // called.
    m_kBornPos = transform()->position();
    m_bIsDie = false;
    if (!m_kBody) m_kBody = GetRoot(RootType::BODY);
}

engine::GameObject* VeltActorCtrl::GetRoot(RootType type) {
    if (auto it = m_kRoots.find(type); it != m_kRoots.end()) return it->second.get();
    const std::string& node = RootTypeNodeName(type);
    if (node.empty()) {
        engine::Log::Error("[GetRoot]no such root type:" + std::to_string(int32_t(type)));
        return nullptr;
    }
    engine::Transform* found = nullptr;
    for (engine::Transform* child : transform()->children())
        if (child->gameObject()->name() == node) {
            found = child;
            break;
        }
    if (!found) found = ClientFramework::Util::FindInChildren(transform(), node);
    engine::GameObject* go = found ? found->gameObject() : nullptr;
    // A miss is stored as null too, so a node added after the first search is not found by later
    // calls.
    m_kRoots[type] = go;
    if (!go) engine::Log::Error("[GetRoot]no this node On Actor:" + name() + ",node:" + node);
    return go;
}

void VeltActorCtrl::PlayAnim(AnimType type) {
    EnsureAnimCtrl();
    m_kAnimCtrl->CallAnim(type);
}

void VeltActorCtrl::PlayAnim(AnimType type, float fade) {
    EnsureAnimCtrl();
    m_kAnimCtrl->CallAnim(type, fade, engine::WrapMode::Default, true);
}

void VeltActorCtrl::StopAnim() {
    if (m_kAnimCtrl) m_kAnimCtrl->Stop();
}

void VeltActorCtrl::StopAnim(AnimType type) {
    if (m_kAnimCtrl) m_kAnimCtrl->Stop(type);
}

// Holds the clips only. The timers run on, so a pending return to idle or release still falls due.
void VeltActorCtrl::PauseAnime(bool pause) {
    m_bIsPauseAnima = pause;
    if (m_kAnimCtrl) m_kAnimCtrl->Pause(pause);
}

void VeltActorCtrl::Pause(bool pause) {
    m_bIsPause = pause;
    // Clips held by PauseAnime are left alone, so Pause(false) does not set them going again. The
    // timers stop through m_bIsPause in OnUpdate.
    if (!m_bIsPauseAnima && m_kAnimCtrl) m_kAnimCtrl->Pause(pause);
}

void VeltActorCtrl::Sample(AnimType type, float seconds) {
    // Sampling may come before Initialize, so a controller created here has to read the clip names
    // itself.
    if (!m_kAnimCtrl) {
        EnsureAnimCtrl();
        m_kAnimCtrl->SetAnimNames();
    }
    m_kAnimCtrl->Sample(gameObject(), type, seconds);
}

bool VeltActorCtrl::IsPlayingAnim(AnimType type) { return m_kAnimCtrl && m_kAnimCtrl->IsPlayingAnim(type); }
bool VeltActorCtrl::IsPlayingAnyAnim() { return m_kAnimCtrl && m_kAnimCtrl->IsPlaying(); }

void VeltActorCtrl::PlaySpeIdle() {
    if (m_kAnimCtrl) m_kAnimCtrl->PlaySpeIdle();
}

void VeltActorCtrl::Hurt() {
    EnsureAnimCtrl();
    m_kAnimCtrl->Stop(AnimType::IDLE);
    m_kAnimCtrl->Stop(AnimType::HURT);
    m_kAnimCtrl->CallAnim(AnimType::HURT);
    // Drops the return booked by the previous hit. With a 0.5 s clip and hits at 0 and 0.3 s, idle
    // starts at 0.8 s instead of cutting the second hit short at 0.5 s.
    m_kTimerMgr.Clear(m_kHurtTimer.get());
    engine::Ref<VeltActorCtrl> self(this);
    m_kHurtTimer = m_kTimerMgr.Wait(m_kAnimCtrl->GetAnimLength(AnimType::HURT), [self] {
        if (self && self->m_kAnimCtrl) self->m_kAnimCtrl->CallAnim(AnimType::IDLE);
    });
}

void VeltActorCtrl::Die(const std::string& effectName) {
    EnsureAnimCtrl();
    m_kAnimCtrl->CallAnim(AnimType::DIE);
    float length = m_kAnimCtrl->GetAnimLength(AnimType::DIE);
    engine::Ref<VeltActorCtrl> self(this);
    // A 2.5 s clip puts the effect at 1.5 s; a 0.6 s clip puts it at 0.6 s, the moment the release
    // is due as well.
    if (!effectName.empty())
        m_kTimerMgr.Wait(length < 1.0f ? length : length - 1.0f, [self, effectName] {
            if (self) self->PlayEffect(effectName, RootType::BODY, false, 15.0f);
        });
    FadeOut(
        [self] {
            if (!self) return;
            self->Release();
            // Stays set until the next Initialize and keeps OnUpdate from doing anything until
            // then.
            self->m_bIsDie = true;
        },
        length);
}

// Nothing is faded here: the timer only calls the handler when it ends. The handler is attached
// first, because the move into the manager leaves the local pointer empty.
void VeltActorCtrl::FadeOut(std::function<void()> handler, float seconds) {
    auto timer = GameBase::TimerMgr::Make<GameBase::Timer>(0.0f, seconds);
    timer->EventEnd() += std::move(handler);
    // This manager is separate from the one Timers() hands out, so clearing that one leaves a
    // pending release in place.
    m_kDeathTimerMgr.AddTimer(std::move(timer));
}

bool VeltActorCtrl::OnUpdate(float deltaTime) {
    // Paused or dead, the timed release waits with the timers.
    if (m_bIsPause || m_bIsDie) return true;
    // These timers run before the death timers. When a short death clip makes the effect and the
    // release due together, the other order would lose the effect, since Release clears this
    // manager.
    m_kTimerMgr.OnUpdate(deltaTime);
    m_kDeathTimerMgr.OnUpdate(deltaTime);
    // Tested again because the death timers may just have released the actor, and the base update
    // must not follow that.
    if (m_bIsDie) return true;
    return GameBase::PoolCtrl::OnUpdate(deltaTime);
}

GameBase::PoolCtrl* VeltActorCtrl::PlayEffect(const std::string& effectName, RootType nodeType, bool follow, float releaseSeconds) {
    engine::GameObject* node = GetRoot(nodeType);
    if (!node) {
        engine::Log::Error("[PlayEffect]no node for " + effectName + " on " + name());
        return nullptr;
    }
    GameBase::PoolCtrl* effect = VeltBattleEngine::CreateEffect(effectName, nullptr, follow, releaseSeconds, false, nullptr);
    if (!effect) return nullptr;
    engine::Transform* t = effect->transform();
    t->SetPosition(node->transform()->position());
    // Parenting with true keeps the world position set just above.
    if (follow) t->SetParent(node->transform(), true);
    // Set after parenting and in world space, so the effect faces the actor's way even if the node
    // itself is turned.
    t->SetRotation(engine::Quaternions::LookRotation(transform()->forward()));
    return effect;
}

void VeltActorCtrl::Show(bool show) {
    if (show == m_bIsShow) return;
    glm::vec3 p = transform()->position();
    // Only the height changes; x and z stay where the actor has moved to. Born at y = 2, it hides
    // at -998 and comes back at 2.
    transform()->SetPosition(glm::vec3(p.x, show ? m_kBornPos.y : m_kBornPos.y - 1000.0f, p.z));
    m_bIsShow = show;
}

void VeltActorCtrl::Release() {
    GameBase::PoolCtrl::Release();
    // Pending callbacks are dropped, so a hurt or death begun in this use cannot fire in the next
    // one.
    m_kTimerMgr.Clear();
    m_kDeathTimerMgr.Clear();
    m_kHurtTimer = nullptr;
    m_bIsShow = true;
}

void VeltActorCtrl::SetToonMode(bool orthographic, const std::string& sortingLayer, int32_t sortingOrder) {
    for (engine::Renderer* renderer : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
        for (engine::Material* material : renderer->materials()) {
            if (!material) continue;
            const std::string& shader = material->shaderName();
            // Materials with other shaders keep their keyword and queue, whereas the sorting layer
            // and order below go to each renderer.
            if (shader != kToonShaders[0] && shader != kToonShaders[1]) continue;
            if (orthographic)
                material->EnableKeyword("_ORTHOGRAPHIC");
            else
                material->DisableKeyword("_ORTHOGRAPHIC");
            material->SetRenderQueue(orthographic ? 4000 : 2000);
        }
        renderer->SetSortingLayerName(sortingLayer);
        renderer->SetSortingOrder(sortingOrder);
    }
}

void VeltActorCtrl::OrthoGraphicMode(const std::string& sortingLayer, int32_t sortingOrder) { SetToonMode(true, sortingLayer, sortingOrder); }
void VeltActorCtrl::PerspectiveMode() { SetToonMode(false, "Default", 0); }

// Returns null on a model without an AudioCtrl, and before Initialize has looked it up.
engine::AudioSource* VeltActorCtrl::PlayVoice(VoiceType type) { return m_kAudioCtrl ? m_kAudioCtrl->Play(type) : nullptr; }

engine::AudioSource* VeltActorCtrl::PlayVoice(VoiceType type, const glm::vec3& position, bool loop, const AudioConfig::VolumeCtrl* ctrl) {
    return m_kAudioCtrl ? m_kAudioCtrl->Play(type, position, loop, ctrl, false) : nullptr;
}

engine::AudioSource* VeltActorCtrl::RandomPlayVoice(VoiceType first, VoiceType second) {
    return RandomPlayVoice(first, second, glm::vec3(0.0f), false, nullptr);
}

engine::AudioSource* VeltActorCtrl::RandomPlayVoice(VoiceType first, VoiceType second, const glm::vec3& position, bool loop,
                                                    const AudioConfig::VolumeCtrl* ctrl) {
    if (!m_kAudioCtrl) return nullptr;
    // Swapping puts the drawn voice first, so the code below needs one order only: try first, then
    // fall back to second when Play returns null.
    if (engine::Random::Range(0, 2) == 1) std::swap(first, second);
    engine::AudioSource* source = m_kAudioCtrl->Play(first, position, loop, ctrl, true);
    return source ? source : m_kAudioCtrl->Play(second, position, loop, ctrl, true);
}
