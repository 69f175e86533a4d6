#pragma once
// The battle display: floating numbers and texts over the actors (one pool per kind, each item
// going back after its delay), health bars that stay over an actor on screen or above it in the
// world, and a whole-second count-down.
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/timer_mgr.h"
#include "engine/object.h"
#include "resources/pool_module.h"

class UIImageText;
namespace engine {
class Text;
}

// The component of every floating item template.
class BattleTextPoolCtrl : public GameBase::PoolCtrl {
public:
    engine::Ref<engine::Text> textComponent;
    engine::Ref<UIImageText> ImgText;
    float DelayReleaseTime = 1;

    void Initialize(bool allowPause = false) override { PoolCtrl::Initialize(allowPause); }
    using GameBase::PoolCtrl::Release;
    // Each fills the item, then starts its timed release.
    void SetValue(const std::string& text);
    // The absolute value, drawn with sprites.
    void SetImageNum(int32_t value);
    void SetSprite(int32_t spriteId);

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

class TextHPValueCtrl : public engine::Behaviour {
public:
    using Pool = engine::Ref<GameBase::GameObjectPool>;
    using Template = engine::Ref<engine::GameObject>;
    Template m_kTextDamage, m_kTextRecover, m_kTextCritical, m_kTextAbsorb, m_kImgDefense, m_kTextSkillDescribe,
        m_kTextBuffBenefit, m_kTextBuffHarmful, m_kImageBuffIcon;
    Pool kTextDamagePool, kTextRecoverPool, kTextCriticalPool, kTextAbsorbPool, kImgDefensePool, kTextSkillDescribePool,
        kTextBuffBenefitPool, kTextBuffHarmfulPool, kImageBuffIconPool;
    int32_t m_BuffRoundMax = 100;
    glm::vec3 m_damageOffset{0.0f};

    // The pool names, in field order.
    static constexpr const char* kPoolNames[9] = {"Text_Damage",        "Text_Recover",     "Text_Critical",
                                                  "Text_Absorb",        "Img_Defense",      "Text_SkillDescribe",
                                                  "Text_BuffBenefit",   "Text_BuffHarmful", "Image_BuffIcon"};

    void SetPoolItemData();
    // The next damage number on every anchor starts unstacked again.
    void ResetDamageOffset() { _beginPosDict.clear(); }
    // Stacked: the n-th number since the last reset on an anchor stands n offsets from it, the
    // offset taken in this component's space.
    void DisplayTextDamage(int32_t damage, engine::GameObject* anchor);
    void DisplayTextRecover(int32_t amount, engine::GameObject* anchor);
    void DisplayTexCritical(int32_t amount, engine::GameObject* anchor);
    void DisplayTexAbsorb(const std::string& text, engine::GameObject* anchor);
    void DisplayImgDefense(int32_t spriteId, engine::GameObject* anchor);
    // Attached to the anchor, so it follows it.
    void DisplayTexSkillDescribe(const std::string& text, engine::GameObject* anchor);
    void DisplayTexBuffBenefit(int32_t textId, engine::GameObject* anchor);
    void DisplayTexBuffHarmful(int32_t textId, engine::GameObject* anchor);
    // Clears the pools (not at once).
    void OnDestroy() override;

    const std::unordered_map<int32_t, int32_t>& DamageCounts() const { return _beginPosDict; }

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    // One item of the pool at the anchor (moved by offset), ready to fill; none, logged, when the
    // pool, the anchor or the item's component is missing.
    BattleTextPoolCtrl* Show(Pool& pool, engine::GameObject* anchor, const glm::vec3& offset = glm::vec3(0.0f),
                             bool attach = false);

    std::unordered_map<int32_t, int32_t> _beginPosDict;
};

// A UI element that stays over a 3D object on screen.
class HPBarFollow : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> FollowGameObject;
    float offsetY = -100;  // kept for the scripts; not applied here
    GameBase::TimerMgr m_kTimeMgr;

    // Destroys the element 1.1 s of frame time later; it follows until then.
    void Delete();
    void Update() override;
};

// A world bar above an actor: faces the camera and keeps a world size of 0.003 d^0.4 at
// distance d, whatever the scale of the actor it sits under.
class HpBarFollow3DGameObject : public engine::Behaviour {
public:
    glm::vec3 offset{0.0f};
    float m_distanceOffset = 0;
    float m_scaleOffset = 0;
    int32_t m_offset = 0;
    float _m_distanceOffset = 0;

    void SetTransformOffset(const glm::vec3& v) { offset = v; }
    void LateUpdate() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// Counts whole seconds of fixed-step game time down on the text of its object.
class BattleCountDown : public engine::Behaviour {
public:
    int32_t m_currentTime = 0;
    int32_t m_countNumber = 0;

    // The first count step brings it to seconds.
    void SetStartTime(int32_t seconds) { m_countNumber = seconds + 1; }
    void Update() override;
};
