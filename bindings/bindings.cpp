#include "bindings/bindings.h"

namespace Bindings {

void RegisterAll(lua_State* L) {
    RegisterEngine(L);
    RegisterCore(L);
    RegisterResources(L);
    RegisterLaunch(L);
}

}  // namespace Bindings
