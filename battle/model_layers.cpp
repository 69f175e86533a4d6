#include "battle/model_layers.h"

#include "engine/world.h"

namespace ModelLayers {

namespace {
int Named(const char* name, int slot) {
    int layer = engine::LayerMask::NameToLayer(name);
    if (layer >= 0) return layer;
    engine::LayerMask::SetLayerName(slot, name);
    return slot;
}
}  // namespace

int Character() { return Named("Character", kCharacter); }
int ShadowCaster() { return Named("ShadowCaster", kShadowCaster); }
int ShadowReceive() { return Named("ShadowReceive", kShadowReceive); }
int UI2() { return Named("UI2", kUI2); }
int UIRT() { return Named("UIRT", kUIRT); }

}  // namespace ModelLayers
