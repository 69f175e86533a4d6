/*
 * Shows pooled numbers, texts and images at battle actors, places health bars over them and runs a
 * count-down text. SetPoolItemData has to run before the Display methods, because it fills the
 * pool references they spawn from. A Display call takes an item through Show, which places it and
 * wires its way back to the pool; filling the item then starts its timed release. The bars and the
 * count-down work apart from the pools, recomputing their state in their own update steps.
 */
#include "battle/battle_hud.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "resources/language_service.h"
#include "ui/panel_manager.h"
#include "widgets/ui_image_text.h"

namespace {

// The template fields in pool order, so the nine kinds are handled by one loop.
template <class F>
void ForEachKind(TextHPValueCtrl& c, F&& fn) {
    // The three lists are matched by index, with kPoolNames and the key list in Deserialize as
    // further partners. Index 4, for example, joins m_kImgDefense, kImgDefensePool and
    // "Img_Defense"; a new kind has to take the same place in all of them.
    TextHPValueCtrl::Template* templates[9] = {&c.m_kTextDamage,        &c.m_kTextRecover,     &c.m_kTextCritical,
                                               &c.m_kTextAbsorb,        &c.m_kImgDefense,      &c.m_kTextSkillDescribe,
                                               &c.m_kTextBuffBenefit,   &c.m_kTextBuffHarmful, &c.m_kImageBuffIcon};
    TextHPValueCtrl::Pool* pools[9] = {&c.kTextDamagePool,        &c.kTextRecoverPool,     &c.kTextCriticalPool,
                                       &c.kTextAbsorbPool,        &c.kImgDefensePool,      &c.kTextSkillDescribePool,
                                       &c.kTextBuffBenefitPool,   &c.kTextBuffHarmfulPool, &c.kImageBuffIconPool};
    for (int i = 0; i < 9; ++i) fn(TextHPValueCtrl::kPoolNames[i], *templates[i], *pools[i]);
}

}  // namespace

// ---------------- floating items ----------------

void BattleTextPoolCtrl::Deserialize(const nlohmann::json& f) {
    if (auto* text = engine::ReferenceField<engine::Text>(f, "textComponent")) textComponent = text;
    if (auto* img = engine::ReferenceField<UIImageText>(f, "ImgText")) ImgText = img;
    DelayReleaseTime = engine::NumberOr<float>(f, "DelayReleaseTime", DelayReleaseTime);
}

void BattleTextPoolCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(textComponent);
    map.Remap(ImgText);
}

void BattleTextPoolCtrl::SetValue(const std::string& text) {
    if (engine::Text* t = textComponent.get())
        t->SetText(text);
    else
        engine::Log::Error("[BattleTextPoolCtrl]no text component on " + name());
    // Runs even when the component is missing, so an item that could not be filled still goes back
    // to its pool.
    Release(DelayReleaseTime);
}

void BattleTextPoolCtrl::SetImageNum(int32_t value) {
    // Widened before taking the absolute value, because the lowest int32_t has no positive
    // counterpart in 32 bits: -35 draws "35" and -2147483648 draws "2147483648".
    if (UIImageText* img = ImgText.get())
        img->SetValue(std::to_string(std::abs(int64_t(value))));
    else
        engine::Log::Error("[BattleTextPoolCtrl]no UIImageText on " + name());
    Release(DelayReleaseTime);
}

void BattleTextPoolCtrl::SetSprite(int32_t spriteId) {
    if (UIImageText* img = ImgText.get())
        img->SetSprite(spriteId);
    else
        engine::Log::Error("[BattleTextPoolCtrl]no UIImageText on " + name());
    Release(DelayReleaseTime);
}

void TextHPValueCtrl::Deserialize(const nlohmann::json& f) {
    const char* keys[9] = {"m_kTextDamage",        "m_kTextRecover",     "m_kTextCritical",
                           "m_kTextAbsorb",        "m_kImgDefense",      "m_kTextSkillDescribe",
                           "m_kTextBuffBenefit",   "m_kTextBuffHarmful", "m_kImageBuffIcon"};
    int i = 0;
    // i advances in step with ForEachKind's order, also for a key without a reference, which
    // leaves that template as it was.
    ForEachKind(*this, [&](const char*, Template& prefab, Pool&) {
        if (auto* go = engine::ReferenceField<engine::GameObject>(f, keys[i])) prefab = go;
        ++i;
    });
    auto it = f.find("m_damageOffset");
    if (it != f.end()) m_damageOffset = engine::ReadVec3(*it, m_damageOffset);
}

void TextHPValueCtrl::RemapReferences(const engine::ReferenceMap& map) {
    // Covers the templates but not the pool references, which SetPoolItemData fills at run time.
    ForEachKind(*this, [&](const char*, Template& prefab, Pool&) { map.Remap(prefab); });
}

void TextHPValueCtrl::SetPoolItemData() {
    GameBase::PoolModule* pools = GameBase::PoolModule::GetInst();
    // Returning here leaves the pool references as they were; while they are empty, each Display
    // call logs and shows nothing.
    if (!pools) {
        engine::Log::Error("[TextHPValueCtrl.SetPoolItemData]no PoolModule");
        return;
    }
    ForEachKind(*this, [&](const char* name, Template& prefab, Pool& pool) {
        // An existing pool of the name is reused as it is.
        pool = pools->CreatePool(name, prefab.get(), 1, false, transform(), nullptr);
    });
}

// The caller must fill the returned item, since the fill is what starts its release.
BattleTextPoolCtrl* TextHPValueCtrl::Show(Pool& pool, engine::GameObject* anchor, const glm::vec3& offset, bool attach) {
    GameBase::GameObjectPool* p = pool.get();
    if (!p || !anchor) {
        engine::Log::Error(!p ? "[TextHPValueCtrl]no pool: SetPoolItemData first" : "[TextHPValueCtrl]no anchor");
        return nullptr;
    }
    engine::Transform* at = anchor->transform();
    engine::GameObject* item = p->Spawn(at->position() + offset, at->rotation());
    if (!item) {
        engine::Log::Error("[TextHPValueCtrl]spawn failed:" + p->Name());
        return nullptr;
    }
    auto* ctrl = item->GetComponent<BattleTextPoolCtrl>();
    if (!ctrl) {
        engine::Log::Error("[TextHPValueCtrl]no BattleTextPoolCtrl on " + p->Name());
        p->UnSpawn(item);  // nothing would give it back
        return nullptr;
    }
    if (attach) item->transform()->SetParent(at, true);
    // Comes after the parenting, so the local scale ends at 1 under the final parent, whatever the
    // item's last use or the parenting left in it.
    item->transform()->SetLocalScale(glm::vec3(1.0f));
    // Captures its own copy of the pool reference and not this component, so it does not depend on
    // the display still existing. The reference is tested at release time because the pool may be
    // gone by then.
    ctrl->SetReleaseFunc([pool](engine::GameObject* go) {
        if (pool) pool->UnSpawn(go);
    });
    ctrl->Initialize(false);  // the battle pause does not hold it
    return ctrl;
}

void TextHPValueCtrl::DisplayTextDamage(int32_t damage, engine::GameObject* anchor) {
    // The instance id below needs an anchor; passing null on to Show gets the error logged in the
    // usual place.
    if (!anchor) {
        Show(kTextDamagePool, nullptr);
        return;
    }
    // A new anchor starts at 0, so its first number stands right on it. With m_damageOffset (0,
    // 30, 0) the next two use (0, 30, 0) and (0, 60, 0) before the matrix is applied. The 0 in w
    // drops the display's translation and keeps its rotation and scale.
    int32_t& n = _beginPosDict[anchor->GetInstanceID()];
    // In the display's own units, the ones its items are laid out in (the canvas's pixels).
    const glm::vec3 offset = glm::vec3(transform()->localToWorldMatrix() * glm::vec4(m_damageOffset * float(n), 0.0f));
    // Counted before the spawn, so a number that fails to show still takes up its place in the
    // stack.
    ++n;
    if (auto* item = Show(kTextDamagePool, anchor, offset)) item->SetImageNum(damage);
}

void TextHPValueCtrl::DisplayTextRecover(int32_t amount, engine::GameObject* anchor) {
    if (auto* item = Show(kTextRecoverPool, anchor)) item->SetImageNum(amount);
}

void TextHPValueCtrl::DisplayTexCritical(int32_t amount, engine::GameObject* anchor) {
    if (auto* item = Show(kTextCriticalPool, anchor)) item->SetImageNum(amount);
}

void TextHPValueCtrl::DisplayTexAbsorb(const std::string& text, engine::GameObject* anchor) {
    if (auto* item = Show(kTextAbsorbPool, anchor)) item->SetValue(text);
}

void TextHPValueCtrl::DisplayImgDefense(int32_t spriteId, engine::GameObject* anchor) {
    if (auto* item = Show(kImgDefensePool, anchor)) item->SetSprite(spriteId);
}

void TextHPValueCtrl::DisplayTexSkillDescribe(const std::string& text, engine::GameObject* anchor) {
    // Spawns at the anchor without an offset and is then parented to it; the other kinds stay
    // where they were spawned.
    if (auto* item = Show(kTextSkillDescribePool, anchor, glm::vec3(0.0f), true)) item->SetValue(text);
}

void TextHPValueCtrl::DisplayTexBuffBenefit(int32_t textId, engine::GameObject* anchor) {
    // The id is looked up among the SKILL texts, and only once an item has been obtained.
    if (auto* item = Show(kTextBuffBenefitPool, anchor)) item->SetValue(LanguageService::Instance().GetFromFile(TextType::SKILL, textId));
}

void TextHPValueCtrl::DisplayTexBuffHarmful(int32_t textId, engine::GameObject* anchor) {
    if (auto* item = Show(kTextBuffHarmfulPool, anchor)) item->SetValue(LanguageService::Instance().GetFromFile(TextType::SKILL, textId));
}

void TextHPValueCtrl::OnDestroy() {
    GameBase::PoolModule* pools = GameBase::PoolModule::GetInst();
    ForEachKind(*this, [&](const char* name, Template&, Pool& pool) {
        // Cleared by name, and only where this display holds a pool. The module may already be
        // gone at shutdown; the reference is dropped in either case.
        if (pools && pool) pools->Clear(false, name);
        pool = nullptr;
    });
}

// ---------------- bars and count-down ----------------

void HPBarFollow::Delete() {
    // Holds the object by reference, so the callback does nothing if the element was destroyed
    // earlier. The delay advances in this component's Update and stands still while that does not
    // run.
    m_kTimeMgr.Wait(1.1f, [self = engine::Ref<engine::GameObject>(gameObject())] {
        if (self) engine::Destroy(self.get());
    });
}

void HPBarFollow::Update() {
    // Stands before the early return, so a pending Delete still completes after the followed
    // object or the main camera is gone.
    m_kTimeMgr.OnUpdate(engine::Time::deltaTime());
    engine::GameObject* followed = FollowGameObject.get();
    engine::Camera* main = engine::Camera::main();
    if (!followed || !main) return;
    glm::vec3 screen = main->WorldToScreenPoint(followed->transform()->position());
    engine::Camera* ui = ClientFramework::PanelManager::UICamera();
    engine::Transform* t = transform();
    // Without a UI camera, the screen coordinates themselves serve as the position.
    t->SetPosition(ui ? ui->ScreenToWorldPoint(screen) : screen);
    glm::vec3 local = t->localPosition();
    // Drops the depth carried over from the projection, so the element stays in its parent's
    // plane.
    t->SetLocalPosition(glm::vec3(local.x, local.y, 0.0f));
}

void HpBarFollow3DGameObject::Deserialize(const nlohmann::json& f) {
    auto it = f.find("offset");
    if (it != f.end()) offset = engine::ReadVec3(*it, offset);
}

void HpBarFollow3DGameObject::LateUpdate() {
    engine::Camera* main = engine::Camera::main();
    if (!main) return;
    engine::Transform* t = transform();
    const engine::Transform* cam = main->transform();
    t->SetRotation(cam->rotation());
    engine::Transform* parent = t->parent();
    // The offset is added along world axes, so the parent's rotation and scale do not move the bar
    // around.
    t->SetPosition((parent ? parent->position() : glm::vec3(0.0f)) + offset);
    // Measured after the move, since the size depends on the bar's new distance. At d = 32 the
    // power is about 4, giving a size of about 0.012.
    const float d = glm::distance(cam->position(), t->position());
    m_distanceOffset = std::pow(d, 0.4f) * 0.003f;
    const float localX = t->localScale().x;
    if (localX == 0) return;  // a flattened bar has no scale to measure the parents by
    // World scale over local scale leaves the parents' scale, cut to five decimals: lossy 2 over
    // local 1 gives 200000, then 2.0. The local scale for size 0.012 becomes 0.006. Parents scaled
    // below 0.00001 come out as 0, which the check below keeps from being a divisor.
    m_offset = int32_t(t->lossyScale().x / localX * 100000.0f);
    m_scaleOffset = float(m_offset) / 100000.0f;
    if (m_scaleOffset == 0) return;
    _m_distanceOffset = m_distanceOffset / m_scaleOffset;
    // Only x is measured, and the result goes to all three axes; an unchanged scale is not written
    // again.
    if (localX != _m_distanceOffset) t->SetLocalScale(glm::vec3(_m_distanceOffset));
}

void BattleCountDown::Update() {
    // Rounding up makes s change just after each whole second. After SetStartTime(3) the count is
    // 4; if m_currentTime is still 0, a first update at 10.2 gives s = 11 and shows 3, and passing
    // 11.0 shows 2. The first number can therefore stand for less than a second.
    const int32_t s = int32_t(std::ceil(engine::World::Current().time().fixedTime));
    if (m_currentTime < s) --m_countNumber;
    m_currentTime = s;
    if (m_countNumber < 0) return;  // stays at "0"
    if (auto* text = GetComponent<engine::Text>()) text->SetText(std::to_string(m_countNumber));
}
