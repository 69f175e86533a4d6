#include "widgets/effect_player.h"

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/assets/template.h"
#include "engine/tween/tween.h"
#include "ui/delay_components.h"

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

void EffectPlayer::Awake() {
    originPos = transform()->position();
    SampleCurve();
    EffectsOff();
}

void EffectPlayer::SampleCurve() {
    points.clear();
    if (!intervalTrans || !toTrans) return;
    const glm::vec3 p0 = originPos, p1 = intervalTrans->position(), p2 = toTrans->position();
    for (int i = 1; i <= kPointCount; ++i) {
        float t = float(i) / float(kPointCount);
        points.push_back((1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * p1 + t * t * p2);
    }
}

void EffectPlayer::EffectsOff() {
    if (holdEffect && holdEffect->activeSelf()) {
        if (auto* animator = GetComponent<engine::Animator>(); animator && animator->enabled()) animator->SetEnabled(false);
        holdEffect->SetActive(false);
    }
    SetActive(moveEffect, false);
    SetActive(highlightEffect, false);
}

void EffectPlayer::PlayEffect(float, float, float, float playTime, float delayTime, float highTime) {
    highlightTime = highTime;
    isHideByOthers = false;
    EffectsOff();
    gameObject()->SetActive(true);
    StartCoroutine(Hold(playTime, delayTime));
}

engine::Task EffectPlayer::Hold(float playTime, float delayTime) {
    isPlayFinish = false;
    auto* animator = GetComponent<engine::Animator>();
    if (animator) animator->SetEnabled(true);
    engine::Transform* icon = transform()->Find("Image_Icon");
    SetActive(holdEffect, true);
    if (icon) icon->gameObject()->SetActive(true);
    co_await engine::WaitForSeconds(delayTime);
    if (isHideByOthers) co_return;
    if (animator) animator->SetEnabled(false);
    SetActive(holdEffect, false);
    if (icon) icon->gameObject()->SetActive(false);
    SetActive(moveEffect, true);
    Fly(0, playTime / float(points.empty() ? 1 : points.size()));
}

void EffectPlayer::ReturnHome() {
    if (originPos != glm::vec3(0.0f)) transform()->SetPosition(originPos);
}

void EffectPlayer::Fly(size_t segment, float segmentTime) {
    if (segment >= points.size()) return;
    engine::Ref<EffectPlayer> self(this);
    engine::Tweens::Position(transform(), points[segment], segmentTime)->SetEase(engine::Ease::Linear).OnComplete([self, segment, segmentTime] {
        if (!self) return;
        if (self->isHideByOthers) {
            self->ReturnHome();
            return;
        }
        if (segment + 1 < self->points.size()) {
            self->Fly(segment + 1, segmentTime);
            return;
        }
        SetActive(self->moveEffect, false);
        SetActive(self->highlightEffect, true);
        auto* remover = self->highlightEffect ? self->highlightEffect->GetComponent<DelayTimeRemove>() : nullptr;
        auto end = [self] {
            if (!self) return;
            SetActive(self->highlightEffect, false);
            self->isPlayFinish = true;
            self->gameObject()->SetActive(false);
            self->transform()->SetPosition(self->originPos);
        };
        if (remover)
            remover->SetDelayCallBack(self->highlightTime, end);
        else
            end();  // nothing to time the highlight with
    });
}

void EffectPlayer::OnDisable() {
    if (isPlayFinish) return;
    isHideByOthers = true;
    EffectsOff();
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
    ReturnHome();
}

void EffectPlayer::Deserialize(const nlohmann::json& fields) {
    auto obj = [&](const char* key, engine::Ref<engine::GameObject>& into) {
        if (fields.contains(key)) into = engine::Ref<engine::GameObject>(engine::ReferenceField<engine::GameObject>(fields, key));
    };
    obj("holdEffect", holdEffect);
    obj("moveEffect", moveEffect);
    obj("highlightEffect", highlightEffect);
    if (fields.contains("intervalTrans")) intervalTrans = engine::Ref<engine::Transform>(engine::ReferenceField<engine::Transform>(fields, "intervalTrans"));
    if (fields.contains("toTrans")) toTrans = engine::Ref<engine::Transform>(engine::ReferenceField<engine::Transform>(fields, "toTrans"));
    highlightTime = fields.value("highlightTime", highlightTime);
}

void EffectPlayer::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(holdEffect);
    map.Remap(moveEffect);
    map.Remap(highlightEffect);
    map.Remap(intervalTrans);
    map.Remap(toTrans);
}
