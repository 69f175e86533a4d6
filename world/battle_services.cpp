/*
 * Holds the one installed set of battle services and supplies the no-op members that stand in
 * until the battle installs its own. A call goes through Get to the installed object; a member
 * which that object does not override lands here, reports itself through NotInstalled and returns
 * an empty answer. The list of reported names is shared by all the members and is emptied by
 * Install.
 */
#include "world/battle_services.h"

#include <algorithm>
#include <vector>

#include "engine/log.h"

namespace {
// Built on first use and not null afterwards, which is what lets Get dereference it without a
// check.
std::unique_ptr<BattleServices>& Installed() {
    static std::unique_ptr<BattleServices> services = std::make_unique<BattleServices>();
    return services;
}
// By the address of the member's name: the no-op services are asked every frame, and a repeat
// then costs a scan of a few pointers.
std::vector<const char*>& Reported() {
    static std::vector<const char*> reported;
    return reported;
}
}  // namespace

// The reference lasts only until the next Install, which destroys the object behind it, so fetch
// it anew instead of storing it.
BattleServices& BattleServices::Get() { return *Installed(); }

void BattleServices::Install(std::unique_ptr<BattleServices> services) {
    Installed() = services ? std::move(services) : std::make_unique<BattleServices>();
    // A new set starts with a clean list, so members it leaves out are logged again even if they
    // were reported before.
    Reported().clear();
}

// Pass a string literal: the pointer itself is stored and compared, so it must stay valid, and a
// name built at run time would count as new at each address.
void BattleServices::NotInstalled(const char* member) {
    auto& reported = Reported();
    if (std::find(reported.begin(), reported.end(), member) != reported.end()) return;
    reported.push_back(member);
    engine::Log::Warning(std::string("[BattleServices]") + member + " not installed");
}

void BattleServices::PlayAnim(GameBase::PoolCtrl*, DollAnim, float) { NotInstalled("PlayAnim"); }
void BattleServices::PlayAnimOwnFade(GameBase::PoolCtrl*, DollAnim) { NotInstalled("PlayAnimOwnFade"); }
void BattleServices::StopAnimOf(GameBase::PoolCtrl*, DollAnim) { NotInstalled("StopAnimOf"); }
bool BattleServices::IsPlayingAnim(GameBase::PoolCtrl*, DollAnim) {
    NotInstalled("IsPlayingAnim");
    return false;
}
void BattleServices::StopAnim(GameBase::PoolCtrl*) { NotInstalled("StopAnim"); }
std::optional<float> BattleServices::AnimLength(GameBase::PoolCtrl*, DollAnim) {
    // The same answer as for an actor without an animation controller, so callers need no separate
    // case for absent services.
    NotInstalled("AnimLength");
    return std::nullopt;
}
void BattleServices::SetAnimSpeed(GameBase::PoolCtrl*, DollAnim, float) { NotInstalled("SetAnimSpeed"); }
void BattleServices::Die(GameBase::PoolCtrl*, const std::string&) { NotInstalled("Die"); }
GameBase::PoolCtrl* BattleServices::PlayEffectOnPosition(const std::string&, const glm::vec3&, float) {
    NotInstalled("PlayEffectOnPosition");
    return nullptr;
}
engine::Component* BattleServices::PlayWalkTimeLine(const std::string&, engine::GameObject*) {
    NotInstalled("PlayWalkTimeLine");
    return nullptr;
}
bool BattleServices::IsTimeLinePlaying(engine::Component*) {
    // A caller that waits for the timeline to end sees it as already over and does not hang.
    NotInstalled("IsTimeLinePlaying");
    return false;
}
void BattleServices::StopTimeLine(engine::Component*) { NotInstalled("StopTimeLine"); }
bool BattleServices::AddShadowCasterList(engine::GameObject*, bool, bool) {
    NotInstalled("AddShadowCasterList");
    return false;
}
void BattleServices::RemoveAllShadowCasterList() { NotInstalled("RemoveAllShadowCasterList"); }
