#include "engine/render/lighting.h"

namespace engine {

int QualitySettings::antiAliasing = 0;
int QualitySettings::masterTextureLimit = 0;
int QualitySettings::pixelLightCount = 4;
int QualitySettings::vSyncCount = 0;

Light::Light() { LightList::Get().Add(this); }
Light::Light(const Light& o)
    : Behaviour(o),
      type(o.type),
      color(o.color),
      intensity(o.intensity),
      bounceIntensity(o.bounceIntensity),
      range(o.range),
      spotAngle(o.spotAngle),
      cullingMask(o.cullingMask),
      shadows(o.shadows) {
    LightList::Get().Add(this);
}
Light::~Light() {
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<LightList>()) list->Remove(this);
}

glm::vec3 Light::direction() const { return transform() ? transform()->forward() : glm::vec3(0, 0, 1); }

}  // namespace engine
