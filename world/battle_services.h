#pragma once
// What the world asks of the battle presentation, which sits above it: actor clips and death,
// effects, the walk timeline and shadows. The battle installs its implementation at start-up;
// until then every member does nothing and answers "no", each logged once.
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Component;
class GameObject;
}  // namespace engine
namespace GameBase {
class PoolCtrl;
}

// The clips the world plays; the values are the battle's animation types.
enum class DollAnim : int32_t { IDLE = 0, SPE_IDLE = 1, WALK = 3, DIE = 21, IDLE2 = 31, NONE = 38 };

class BattleServices {
public:
    virtual ~BattleServices() = default;
    static BattleServices& Get();
    // Replaces the services; none puts the no-op ones back.
    static void Install(std::unique_ptr<BattleServices> services);

    // ---- actors: the pooled actor component of a model ----
    // A negative fade plays the clip without a cross-fade.
    virtual void PlayAnim(GameBase::PoolCtrl* actor, DollAnim type, float fade = -1.0f);
    virtual bool IsPlayingAnim(GameBase::PoolCtrl* actor, DollAnim type);
    // Stops all of the actor's animation.
    virtual void StopAnim(GameBase::PoolCtrl* actor);
    // The length of the type's clip; none when the actor has no animation controller.
    virtual std::optional<float> AnimLength(GameBase::PoolCtrl* actor, DollAnim type);
    virtual void SetAnimSpeed(GameBase::PoolCtrl* actor, DollAnim type, float speed);
    // Plays the clip with the actor's own cross-fade.
    virtual void PlayAnimOwnFade(GameBase::PoolCtrl* actor, DollAnim type);
    // Stops the type's clip only.
    virtual void StopAnimOf(GameBase::PoolCtrl* actor, DollAnim type);
    // Plays the death (and the named effect, none when empty); the actor goes back to its pool
    // when the death ends.
    virtual void Die(GameBase::PoolCtrl* actor, const std::string& effectName);

    // ---- effects ----
    // A pooled effect at a world position, released after the seconds (never when 0).
    virtual GameBase::PoolCtrl* PlayEffectOnPosition(const std::string& name, const glm::vec3& position, float releaseSeconds);

    // ---- timelines ----
    // A walk timeline with the model as owner and target; the playing timeline, or none.
    virtual engine::Component* PlayWalkTimeLine(const std::string& name, engine::GameObject* model);
    virtual bool IsTimeLinePlaying(engine::Component* timeline);
    // Stops a timeline at once (with force).
    virtual void StopTimeLine(engine::Component* timeline);

    // ---- shadows ----
    virtual bool AddShadowCasterList(engine::GameObject* root, bool hideOldShadow, bool reset);
    virtual void RemoveAllShadowCasterList();

protected:
    // Logs "[BattleServices]<member> not installed" the first time a member is missed.
    static void NotInstalled(const char* member);
};
