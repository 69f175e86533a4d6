#include "world/world_hooks.h"

WorldHooks& WorldHooks::Get() {
    static WorldHooks hooks;
    return hooks;
}
