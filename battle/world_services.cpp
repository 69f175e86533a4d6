/*
 * Connects the world and the UI to the battle's actors, timelines and shadows without their
 * needing the battle's types. Calls arrive with general handles such as PoolCtrl or Component, are
 * cast to the battle type here and forwarded. A handle of another type, or null, makes the call do
 * nothing or return an empty result. Install has to run before either side can use these services.
 */
#include "battle/world_services.h"

#include "battle/animation_ctrl.h"
#include "battle/shadow_projector.h"
#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_engine.h"
#include "battle/velt_cmt_base.h"
#include "engine/render/camera.h"  // the projector's camera handle
#include "ui/world_reads.h"
#include "world/battle_services.h"
#include "world/doll_control.h"

namespace {

// The dynamic_cast yields null both for a null handle and for a pool object that is not a battle
// actor, so callers need just one check.
VeltActorCtrl* Actor(GameBase::PoolCtrl* actor) { return dynamic_cast<VeltActorCtrl*>(actor); }

class BattleSide final : public BattleServices {
public:
    // A negative fade means none was given, and the actor's overload without a fade is used; 0 is
    // passed on as a real value.
    void PlayAnim(GameBase::PoolCtrl* actor, DollAnim type, float fade) override {
        VeltActorCtrl* a = Actor(actor);
        if (!a) return;
        if (fade < 0)
            a->PlayAnim(AnimType(type));
        else
            a->PlayAnim(AnimType(type), fade);
    }
    void PlayAnimOwnFade(GameBase::PoolCtrl* actor, DollAnim type) override {
        if (VeltActorCtrl* a = Actor(actor)) a->PlayAnim(AnimType(type));
    }
    void StopAnimOf(GameBase::PoolCtrl* actor, DollAnim type) override {
        if (VeltActorCtrl* a = Actor(actor)) a->StopAnim(AnimType(type));
    }
    bool IsPlayingAnim(GameBase::PoolCtrl* actor, DollAnim type) override {
        VeltActorCtrl* a = Actor(actor);
        return a && a->IsPlayingAnim(AnimType(type));
    }
    void StopAnim(GameBase::PoolCtrl* actor) override {
        if (VeltActorCtrl* a = Actor(actor)) a->StopAnim();
    }
    // Empty means there is no actor or no animation control, which keeps that case apart from a
    // clip length of 0.
    std::optional<float> AnimLength(GameBase::PoolCtrl* actor, DollAnim type) override {
        VeltActorCtrl* a = Actor(actor);
        AnimationCtrl* clips = a ? a->GetAnimCtrl() : nullptr;
        if (!clips) return std::nullopt;
        return clips->GetAnimLength(AnimType(type));
    }
    void SetAnimSpeed(GameBase::PoolCtrl* actor, DollAnim type, float speed) override {
        VeltActorCtrl* a = Actor(actor);
        if (AnimationCtrl* clips = a ? a->GetAnimCtrl() : nullptr) clips->SetAnimSpeed(AnimType(type), speed);
    }
    void Die(GameBase::PoolCtrl* actor, const std::string& effectName) override {
        if (VeltActorCtrl* a = Actor(actor)) a->Die(effectName);
    }
    GameBase::PoolCtrl* PlayEffectOnPosition(const std::string& name, const glm::vec3& p, float releaseSeconds) override {
        return VeltBattleEngine::PlayEffectOnPosition(name, p.x, p.y, p.z, releaseSeconds);
    }
    // The model is passed for both object arguments of PlayTimeLine. The result goes back as a
    // plain Component, which IsTimeLinePlaying and StopTimeLine cast back.
    engine::Component* PlayWalkTimeLine(const std::string& name, engine::GameObject* model) override {
        return VeltBattleEngine::PlayTimeLine(name, model, model, PlayTimeLineMode::DUNGEON_MODE, false, CameraAnimMode::PLAY);
    }
    bool IsTimeLinePlaying(engine::Component* timeline) override {
        auto* t = dynamic_cast<VeltCmtTimeLineCtrl*>(timeline);
        return t && t->IsPlaying();
    }
    void StopTimeLine(engine::Component* timeline) override {
        // Passes true for bForceStop, so the timeline is asked for a forced stop.
        if (auto* t = dynamic_cast<VeltCmtTimeLineCtrl*>(timeline)) t->Stop(true);
    }
    bool AddShadowCasterList(engine::GameObject* root, bool hideOldShadow, bool reset) override {
        return ShadowProjector::AddShadowCasterList(root, hideOldShadow, reset);
    }
    void RemoveAllShadowCasterList() override { ShadowProjector::RemoveAllShadowCasterList(); }
};

}  // namespace

void VeltWorldServices::Install() {
    // Ownership of the service object passes to BattleServices.
    BattleServices::Install(std::make_unique<BattleSide>());
    UIWorldReads::Get().dollHeadMark = [](engine::Component* doll, engine::GameObject* node) -> engine::GameObject* {
        auto* d = dynamic_cast<DollControl*>(doll);
        // The node is searched only when the doll handle is null or not a DollControl.
        if (!d && node) d = node->GetComponent<DollControl>();
        VeltActorCtrl* actor = d ? Actor(d->ActorCtrl()) : nullptr;
        if (!actor) return nullptr;
        // The buff root is preferred and the name root is the fallback; the result is null when
        // the actor has neither.
        if (engine::GameObject* mark = actor->GetRoot(RootType::ROOT_BUFF)) return mark;
        return actor->GetRoot(RootType::NAME_01);
    };
}
