#include "battle/model_layers.h"

#include "engine/world.h"

namespace ModelLayers {

namespace {
// The world's layer of that name; else the slot, or the next unnamed user layer after it, gets
// the name.
int Named(const char* name, int slot) {
    int layer = engine::LayerMask::NameToLayer(name);
    if (layer >= 0) return layer;
    for (int i = 0; i < 24; ++i) {
        int l = 8 + (slot - 8 + i) % 24;
        if (engine::LayerMask::LayerToName(l).empty()) {
            engine::LayerMask::SetLayerName(l, name);
            return l;
        }
    }
    return slot;  // every user layer named: share the slot
}
}  // namespace

int Character() { return Named("Character", kCharacter); }
int ShadowCaster() { return Named("ShadowCaster", kShadowCaster); }
int ShadowReceive() { return Named("ShadowReceive", kShadowReceive); }
int UI2() { return Named("UI2", kUI2); }
int UIRT() { return Named("UIRT", kUIRT); }

}  // namespace ModelLayers
