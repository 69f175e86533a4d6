/*
 * Implements the timeline commands that act on the owner or target actor: animation, sound,
 * movement, rotation, freezing and material swaps. Deserialize reads a command's settings, Init
 * resets it and captures what it needs from the timeline, Play marks it started, Update advances
 * its own clock and Stop ends it, often by writing a final or original state. The Update methods
 * do nothing until the command has started and while it is paused. Actors and transforms may be
 * gone at any step, so they are fetched again and tested before use.
 */
#include "battle/velt_cmt_actor.h"

#include <cmath>

#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_formation.h"
#include "battle/velt_cmt_fields.h"
#include "core/facade.h"
#include "engine/audio/audio.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace {

// Registration runs during static initialisation and ties each type to a name. A command type
// added to this file needs its own line here to be registered.
[[maybe_unused]] const bool g_actorCommands = [] {
    VeltCmtBase::RegisterCommand<VeltCmtAnimation>("VeltCmtAnimation");
    VeltCmtBase::RegisterCommand<VeltCmtAudio>("VeltCmtAudio");
    VeltCmtBase::RegisterCommand<VeltCmtMove>("VeltCmtMove");
    VeltCmtBase::RegisterCommand<VeltCmtReturn>("VeltCmtReturn");
    VeltCmtBase::RegisterCommand<VeltCmtRotate>("VeltCmtRotate");
    VeltCmtBase::RegisterCommand<VeltCmtTurnTo>("VeltCmtTurnTo");
    VeltCmtBase::RegisterCommand<VeltCmtPauseAnimation>("VeltCmtPauseAnimation");
    VeltCmtBase::RegisterCommand<VeltCmtEvolutionMaterial>("VeltCmtEvolutionMaterial");
    return true;
}();

using namespace VeltCmtFields;

// Gives null when the timeline or the chosen actor is gone, so callers test one pointer instead of
// the whole chain.
engine::Transform* TimelineObject(const engine::Ref<VeltCmtTimeLineCtrl>& timeline, bool target) {
    VeltCmtTimeLineCtrl* t = timeline.get();
    engine::GameObject* go = t ? (target ? t->TargetActor.get() : t->OwnerActor.get()) : nullptr;
    return go ? go->transform() : nullptr;
}

}  // namespace

// ---------------- animation ----------------

void VeltCmtAnimation::Init(VeltCmtTimeLineCtrl* timeline) { VeltCmtBase::Init(timeline); }

VeltActorCtrl* VeltCmtAnimation::AnimTarget() const { return PlayForTarget ? m_kTarget.get() : m_kActor.get(); }

void VeltCmtAnimation::Play() {
    // Set before the actor check, so the command counts as started even when there is nobody to
    // animate.
    m_bIsStart = true;
    VeltActorCtrl* actor = AnimTarget();
    if (!actor) return;
    // A running hurt animation is stopped explicitly before the requested one plays.
    if (actor->IsPlayingAnim(AnimType::HURT)) actor->StopAnim(AnimType::HURT);
    actor->PlayAnim(m_Anim);
}

void VeltCmtAnimation::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    VeltActorCtrl* actor = AnimTarget();
    if (!actor) return;
    // The three show animations are stopped by name; any other animation is left running unless
    // FadeToNone is set. That request comes last, so NONE is what remains.
    if (m_Anim == AnimType::SHOW1 || m_Anim == AnimType::SHOW2 || m_Anim == AnimType::SHOW3) actor->StopAnim(m_Anim);
    if (FadeToNone) actor->PlayAnim(AnimType::NONE);
}

void VeltCmtAnimation::Deserialize(const nlohmann::json& fields) {
    // Each setting passes its current value as the fallback, so a field absent from the data keeps
    // its default. The other Deserialize methods follow the same pattern.
    VeltCmtBase::Deserialize(fields);
    m_Anim = Enum(fields, "m_Anim", m_Anim);
    FadeToNone = Bool(fields, "FadeToNone", FadeToNone);
    PlayForTarget = Bool(fields, "PlayForTarget", PlayForTarget);
}

// ---------------- audio ----------------

void VeltCmtAudio::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    _audioMgr = AppFacade::Instance().GetManager<AudioManager>(ManagerName::AudioMgr);
}

void VeltCmtAudio::Play() {
    // Without a clip the command does not start, and this holds for voices too, although they are
    // chosen by type further down.
    if (!Audio) return;
    m_bIsStart = true;
    glm::vec3 position(0.0f);
    if (PosType == AudioPosType::TARGET && m_kTarget)
        position = m_kTarget->transform()->position();
    else if (PosType == AudioPosType::SELF && m_kActor)
        position = m_kActor->transform()->position();
    engine::AudioSource* source = nullptr;
    // A voice is played by the owner actor, so without one there is no sound. Everything else goes
    // through the audio manager as a skill sound.
    if (Voice != VoiceType::None) {
        if (m_kActor)
            source = RandomVoice != VoiceType::None ? m_kActor->RandomPlayVoice(Voice, RandomVoice, position, IsLoop, nullptr)
                                                    : m_kActor->PlayVoice(Voice, position, IsLoop, nullptr);
    } else if (_audioMgr) {
        source = _audioMgr->Play(SoundType::Skill, Audio.get(), position, IsLoop, nullptr);
    }
    // The clip is remembered beside the source so that Stop can tell whether the source still
    // plays this command's sound. Both stay null when nothing was played.
    _audioSrc = source;
    _audioClip = source ? source->clip() : nullptr;
    // The pitch is taken from the time scale once, here; a later change of time scale does not
    // reach a sound already playing.
    if (source && TimeScaleState == AudioTimeScaleState::TRUE) source->SetPitch(engine::Time::timeScale());
}

void VeltCmtAudio::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    // A sound that does not loop is left to finish by itself unless the stop is forced.
    engine::AudioSource* source = _audioSrc.get();
    // A pooled source that has since gone to another sound is not this command's to stop.
    if (source && (IsLoop || bForceStop) && source->clip() == _audioClip.get()) {
        if (_audioMgr)
            _audioMgr->Stop(source);
        else
            source->Stop();
    }
    _audioSrc = nullptr;
    _audioClip = nullptr;
}

void VeltCmtAudio::OnPause(bool bIsPause) {
    // Repeated pause events are ignored, so the source gets one Pause or UnPause per change.
    if (bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    if (engine::AudioSource* source = _audioSrc.get()) {
        if (bIsPause)
            source->Pause();
        else
            source->UnPause();
    }
}

void VeltCmtAudio::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    PosType = Enum(fields, "PosType", PosType);
    if (fields.contains("Audio")) Audio = engine::ReferenceField<engine::AudioClip>(fields, "Audio");
    Voice = Enum(fields, "Voice", Voice);
    RandomVoice = Enum(fields, "RandomVoice", RandomVoice);
    IsLoop = Bool(fields, "IsLoop", IsLoop);
    TimeScaleState = Enum(fields, "TimeScaleState", TimeScaleState);
}

// ---------------- move and return ----------------

engine::Transform* VeltCmtMove::Owner() const { return TimelineObject(m_kTimeLineCtrl, false); }

// Both end points are fixed here and not in Play, so the path does not follow a target that moves
// afterwards.
void VeltCmtMove::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_fCurTime = 0;
    engine::Transform* owner = Owner();
    if (!owner) return;
    m_kStartPos = owner->position();
    engine::Transform* target = TimelineObject(m_kTimeLineCtrl, true);
    const bool needsTarget = PosType == MovePosType::TARGET || PosType == MovePosType::FORMATION || PosType == MovePosType::TARGET_FRONT;
    if (needsTarget && !target) {
        // Without a target there is nowhere to go: the owner stays where it stands.
        engine::Log::Error("[VeltCmtMove]no TargetActor for " + name());
        // Equal end points matter because Update and Stop still write a position: they now write
        // the one the owner already has.
        m_kEndPos = m_kStartPos;
        return;
    }
    switch (PosType) {
        case MovePosType::SELF:
            m_kEndPos = m_kStartPos + owner->rotation() * OffsetPos;
            break;
        case MovePosType::TARGET: {
            glm::vec3 at = target->position();
            // The offset is applied in a frame at the target that faces the owner, so positive z
            // leads back towards the owner. With the owner at (0,0,0), the target at (0,0,10) and
            // an offset of (0,0,2), the end is (0,0,8).
            m_kEndPos = at + engine::Quaternions::LookRotation(m_kStartPos - at) * OffsetPos;
            break;
        }
        case MovePosType::FORMATION: {
            VeltActorCtrl* targetActor = m_kTarget.get();
            // The offset is mirrored in x and z for an actor that is not on the player's side,
            // while height is kept. An offset of (1,0,2) becomes (-1,0,-2). A missing owner actor
            // is treated like the other side.
            const float s = m_kActor && m_kActor->ForceID == VeltBattleFormation::PlayerForce() ? 1.0f : -1.0f;
            glm::vec3 centre = VeltBattleFormation::GetFormationCenterPos(targetActor ? targetActor->ForceID : 0);
            m_kEndPos = centre + glm::vec3(s * OffsetPos.x, OffsetPos.y, s * OffsetPos.z);
            break;
        }
        case MovePosType::TARGET_FRONT:
            // Here the offset turns with the target's own facing, wherever the owner stands.
            m_kEndPos = target->position() + target->rotation() * OffsetPos;
            break;
    }
}

// Acceleration is an exponent on the progress, and 0 means linear. With Start 1, End 3 and t 1 the
// progress is 0.5; an Acceleration of 2 makes it 0.25, a quarter of the way. The early return for
// t >= d also keeps a move of no length from dividing by zero.
glm::vec3 VeltCmtMove::PosAt(float t) const {
    const float d = End - Start;
    if (t >= d) return m_kEndPos;
    float f = t / d;
    if (Acceleration != 0) f = std::pow(f, Acceleration);
    return engine::Vectors::Lerp(m_kStartPos, m_kEndPos, f);
}

void VeltCmtMove::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    // The position is taken before the clock advances, so the first update shows the start point.
    glm::vec3 p = PosAt(m_fCurTime);
    m_fCurTime += engine::Time::deltaTime();
    if (engine::Transform* owner = Owner()) owner->SetPosition(p);
}

void VeltCmtMove::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    // The last update usually falls short of the full duration, so the end point is written here
    // to land exactly.
    if (engine::Transform* owner = Owner()) owner->SetPosition(m_kEndPos);
}

void VeltCmtMove::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    PosType = Enum(fields, "PosType", PosType);
    OffsetPos = Vec3(fields, "OffsetPos", OffsetPos);
    Acceleration = Float(fields, "Acceleration", Acceleration);
}

void VeltCmtReturn::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_fCurTime = 0;
    // The position at Init is the place to return to. The start set here is provisional, as Play
    // replaces it.
    if (engine::Transform* owner = Owner()) m_kEndPos = m_kStartPos = owner->position();
}

void VeltCmtReturn::Play() {
    m_bIsStart = true;
    // The way back begins wherever the owner stands now, which earlier commands may have changed
    // since Init.
    if (engine::Transform* owner = Owner()) m_kStartPos = owner->position();
}

void VeltCmtReturn::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    Acceleration = Float(fields, "Acceleration", Acceleration);
}

// ---------------- rotate ----------------

void VeltCmtRotate::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_fCurTime = 0;
    if (engine::Transform* owner = TimelineObject(m_kTimeLineCtrl, false)) m_kStartRot = owner->rotation();
}

void VeltCmtRotate::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    const float dt = engine::Time::deltaTime();
    m_fCurTime += dt;
    engine::Transform* owner = TimelineObject(m_kTimeLineCtrl, false);
    if (!owner) return;
    // The speed grows with the time already advanced above. With RotateSpeed 90, Acceleration 30,
    // a clock at 2 s and a frame of 0.02 s, the speed is 150 degrees per second and the step is 3
    // degrees.
    const float degrees = dt * (RotateSpeed + m_fCurTime * Acceleration);
    // Multiplying on the right turns the owner about its own y axis, on top of its current
    // rotation.
    owner->SetRotation(owner->rotation() * engine::Quaternions::AngleAxis(degrees, glm::vec3(0, 1, 0)));
}

void VeltCmtRotate::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    // The spin leaves no trace: the owner gets back the rotation it had at Init, however far it
    // turned.
    if (engine::Transform* owner = TimelineObject(m_kTimeLineCtrl, false)) owner->SetRotation(m_kStartRot);
}

void VeltCmtRotate::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    RotateSpeed = Float(fields, "RotateSpeed", RotateSpeed);
    Acceleration = Float(fields, "Acceleration", Acceleration);
}

// ---------------- turn to ----------------

engine::Transform* VeltCmtTurnTo::Owner() const { return TimelineObject(m_kTimeLineCtrl, false); }
engine::Transform* VeltCmtTurnTo::Target() const { return TimelineObject(m_kTimeLineCtrl, true); }

void VeltCmtTurnTo::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_fCurTime = 0;
}

void VeltCmtTurnTo::Play() {
    engine::Transform* owner = Owner();
    // With no owner the command stays unstarted, so Update and Stop leave everything alone.
    if (!owner) return;
    m_bIsStart = true;
    // Both rotations start out equal, so without a target the owner just holds its facing.
    m_kOriginRotation = m_kTargetRotation = owner->rotation();
    if (engine::Transform* target = Target())
        m_kTargetRotation =
            m_kOriginRotation * engine::Quaternions::FromToRotation(owner->forward(), target->position() - owner->position());
}

glm::quat VeltCmtTurnTo::RotationAt(float t) const {
    const float c = (End - Start) - ThirdTime;
    if (t >= c) {
        // A turn back of no length holds the target at c and snaps back after it.
        if (ThirdTime <= 0) return t > c ? m_kOriginRotation : m_kTargetRotation;
        return engine::Quaternions::Lerp(m_kTargetRotation, m_kOriginRotation, (t - c) / ThirdTime);
    }
    // A FirstTime of 0 is caught here, before the division below.
    if (t >= FirstTime) return m_kTargetRotation;
    return engine::Quaternions::Lerp(m_kOriginRotation, m_kTargetRotation, t / FirstTime);
}

void VeltCmtTurnTo::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    if (engine::Transform* owner = Owner()) owner->SetRotation(RotationAt(m_fCurTime));
    m_fCurTime += engine::Time::deltaTime();
}

void VeltCmtTurnTo::Stop(bool bForceStop) {
    // Read before the base Stop, so the test below does not depend on what the base does to the
    // flag. A command that never played has no original rotation to write back.
    const bool started = m_bIsStart;
    VeltCmtBase::Stop(bForceStop);
    if (!started) return;
    if (engine::Transform* owner = Owner()) owner->SetRotation(m_kOriginRotation);
}

void VeltCmtTurnTo::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    FirstTime = Float(fields, "FirstTime", FirstTime);
    ThirdTime = Float(fields, "ThirdTime", ThirdTime);
}

// ---------------- pause animation ----------------

void VeltCmtPauseAnimation::Init(VeltCmtTimeLineCtrl* timeline) { VeltCmtBase::Init(timeline); }

void VeltCmtPauseAnimation::Play() {
    m_bIsStart = true;
    if (!m_kActor) return;
    // Idle is requested before the pause, so the freeze applies to the idle animation and not to
    // whatever was playing before.
    m_kActor->PlayAnim(AnimType::IDLE);
    m_kActor->PauseAnime(true);
}

void VeltCmtPauseAnimation::Stop(bool bForceStop) {
    const bool started = m_bIsStart;
    VeltCmtBase::Stop(bForceStop);
    // Not started: the freeze is not this command's to undo.
    if (started && m_kActor) m_kActor->PauseAnime(false);
}

// Showing freezes the actor again and hiding lets it run, but only for a command that has started.
void VeltCmtPauseAnimation::Show(bool bIsShow) {
    if (m_bIsStart && m_kActor) m_kActor->PauseAnime(bIsShow);
}

void VeltCmtPauseAnimation::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    m_Anim = Enum(fields, "m_Anim", m_Anim);
}

// ---------------- evolution material ----------------

void VeltCmtEvolutionMaterial::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_fCurTime = 0;
    // The two lists run in parallel, entry i of one belonging to entry i of the other, and are
    // emptied so that a repeated Init does not pile up entries.
    m_kEvolutionMats.clear();
    m_kMesh.clear();
    VeltActorCtrl* actor = m_eTarget == CmtTarget::TARGET ? m_kTarget.get() : m_kActor.get();
    if (!actor) return;
    for (EvolutionMaterial* mat : actor->gameObject()->GetComponentsInChildren<EvolutionMaterial>(true)) {
        m_kEvolutionMats.emplace_back(mat);
        // An object without a skinned mesh still adds an empty entry, which keeps the indices
        // aligned; the loops that use the lists skip it.
        m_kMesh.emplace_back(mat->gameObject()->GetComponent<engine::SkinnedMeshRenderer>());
    }
}

// Writes to the shared material itself, so any other renderer using that material shows the value
// too.
void VeltCmtEvolutionMaterial::SetValue(float value) {
    if (ShaderProperty.empty()) return;
    for (const auto& mesh : m_kMesh)
        if (engine::Renderer* renderer = mesh.get())
            if (engine::Material* material = renderer->sharedMaterial()) material->SetFloat(ShaderProperty, value);
}

void VeltCmtEvolutionMaterial::Play() {
    m_bIsStart = true;
    // The evolution materials go on before the start value is set; otherwise the value would land
    // on the materials being replaced.
    for (size_t i = 0; i < m_kMesh.size(); ++i)
        if (engine::Renderer* renderer = m_kMesh[i].get(); renderer && m_kEvolutionMats[i])
            renderer->SetSharedMaterial(m_kEvolutionMats[i]->Evolution.get());
    SetValue(StartValue);
}

void VeltCmtEvolutionMaterial::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    // The value changes only between the lead-in and the lead-out. With a duration of 4 and both
    // times 1, the window is 2 and t 2 gives the midpoint of StartValue and EndValue. Both bounds
    // are strict, so a window of zero or less is never divided by.
    const float window = (End - Start) - ThirdTime - FirstTime;
    const float t = m_fCurTime;
    if (t > FirstTime && t < FirstTime + window)
        SetValue(engine::Mathf::Lerp(StartValue, EndValue, (t - FirstTime) / window));
    m_fCurTime += engine::Time::deltaTime();
}

void VeltCmtEvolutionMaterial::Stop(bool bForceStop) {
    const bool started = m_bIsStart;
    VeltCmtBase::Stop(bForceStop);
    if (!started) return;
    // The end value is written while the evolution materials are still on. The normal ones go back
    // afterwards and so do not receive it.
    SetValue(EndValue);
    for (size_t i = 0; i < m_kMesh.size(); ++i)
        if (engine::Renderer* renderer = m_kMesh[i].get(); renderer && m_kEvolutionMats[i])
            renderer->SetSharedMaterial(m_kEvolutionMats[i]->Normal.get());
}

void VeltCmtEvolutionMaterial::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    m_eTarget = Enum(fields, "m_eTarget", m_eTarget);
    // A value that is not a string is ignored and the current property name stays.
    if (auto it = fields.find("ShaderProperty"); it != fields.end() && it->is_string()) ShaderProperty = it->get<std::string>();
    StartValue = Float(fields, "StartValue", StartValue);
    EndValue = Float(fields, "EndValue", EndValue);
    FirstTime = Float(fields, "FirstTime", FirstTime);
    ThirdTime = Float(fields, "ThirdTime", ThirdTime);
}
