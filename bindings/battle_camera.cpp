// The battle display's script-facing classes: floating texts, health bars and the count-down.
// The battle camera's facade calls are registered with the rest of VeltBattleEngine.
#include "battle/battle_hud.h"
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "engine/ui/text.h"
#include "widgets/ui_image_text.h"

namespace Bindings {

namespace lua = engine::lua;
using engine::GameObject;

// Called at the end of RegisterBattle. It has no enumerations and no overloads: each method is
// bound by its address, so a script gives the full argument list even where C++ declares defaults.
void RegisterBattleCamera(lua_State* L) {
    using T = TextHPValueCtrl;
    // OnDestroy is bound like the other methods, so a script can call it directly as well. The
    // names must match the members letter for letter, DisplayTexCritical beside m_kTextCritical
    // included, because scripts look them up by these strings.
    lua::Class<T, engine::Behaviour>(L, "TextHPValueCtrl")
        .Method<&T::SetPoolItemData>("SetPoolItemData")
        .Method<&T::ResetDamageOffset>("ResetDamageOffset")
        .Method<&T::DisplayTextDamage>("DisplayTextDamage")
        .Method<&T::DisplayTextRecover>("DisplayTextRecover")
        .Method<&T::DisplayTexCritical>("DisplayTexCritical")
        .Method<&T::DisplayTexAbsorb>("DisplayTexAbsorb")
        .Method<&T::DisplayImgDefense>("DisplayImgDefense")
        .Method<&T::DisplayTexSkillDescribe>("DisplayTexSkillDescribe")
        .Method<&T::DisplayTexBuffBenefit>("DisplayTexBuffBenefit")
        .Method<&T::DisplayTexBuffHarmful>("DisplayTexBuffHarmful")
        .Method<&T::OnDestroy>("OnDestroy")
        .Field<&T::m_kTextDamage>("m_kTextDamage")
        .Field<&T::m_kTextRecover>("m_kTextRecover")
        .Field<&T::m_kTextCritical>("m_kTextCritical")
        .Field<&T::m_kTextAbsorb>("m_kTextAbsorb")
        .Field<&T::m_kImgDefense>("m_kImgDefense")
        .Field<&T::m_kTextSkillDescribe>("m_kTextSkillDescribe")
        .Field<&T::m_kTextBuffBenefit>("m_kTextBuffBenefit")
        .Field<&T::m_kTextBuffHarmful>("m_kTextBuffHarmful")
        .Field<&T::m_kImageBuffIcon>("m_kImageBuffIcon");

    using P = BattleTextPoolCtrl;
    // Its base is PoolCtrl, not Behaviour as for the other classes here, so scripts reach the
    // pool's members on it too.
    lua::Class<P, GameBase::PoolCtrl>(L, "BattleTextPoolCtrl")
        .Method<&P::SetValue>("SetValue")
        .Method<&P::SetImageNum>("SetImageNum")
        .Method<&P::SetSprite>("SetSprite")
        .Field<&P::textComponent>("textComponent")
        .Field<&P::ImgText>("ImgText")
        .Field<&P::DelayReleaseTime>("DelayReleaseTime");

    // FollowGameObject and offsetY are data fields, while Delete is a call.
    lua::Class<HPBarFollow, engine::Behaviour>(L, "HPBarFollow")
        .Method<&HPBarFollow::Delete>("Delete")
        .Field<&HPBarFollow::FollowGameObject>("FollowGameObject")
        .Field<&HPBarFollow::offsetY>("offsetY");

    using B = HpBarFollow3DGameObject;
    // The offset fields are separate members with similar names: offset and m_offset,
    // m_distanceOffset and _m_distanceOffset. Each string has to stay with its own member, as a
    // swap would still compile when the types agree.
    lua::Class<B, engine::Behaviour>(L, "HpBarFollow3DGameObject")
        .Method<&B::SetTransformOffset>("SetTransformOffset")
        .Field<&B::offset>("offset")
        .Field<&B::m_distanceOffset>("m_distanceOffset")
        .Field<&B::m_scaleOffset>("m_scaleOffset")
        .Field<&B::m_offset>("m_offset")
        .Field<&B::_m_distanceOffset>("_m_distanceOffset");

    // The time and the number are bound as fields beside SetStartTime, so a script can read the
    // state of the count without a getter.
    lua::Class<BattleCountDown, engine::Behaviour>(L, "BattleCountDown")
        .Method<&BattleCountDown::SetStartTime>("SetStartTime")
        .Field<&BattleCountDown::m_currentTime>("m_currentTime")
        .Field<&BattleCountDown::m_countNumber>("m_countNumber");
}

}  // namespace Bindings
