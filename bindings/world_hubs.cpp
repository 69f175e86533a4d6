// The hub scenes' script-facing classes: the isle screen's pointers and the map value.
#include <utility>

#include "bindings/bindings.h"
#include "bindings/script_callback.h"
#include "engine/lua/binding.h"
#include "world/isle_helpers.h"

namespace Bindings {

namespace lua = engine::lua;

void RegisterWorldHubs(lua_State* L) {
    lua::Class<UIIsleCtrl, engine::Behaviour>(L, "UIIsleCtrl")
        .Method<&UIIsleCtrl::GetPointer>("GetPointer")
        .Method<&UIIsleCtrl::ReleasePointer>("ReleasePointer")
        .Property("CellScrolledAction", [](UIIsleCtrl& c) { return ToScript(c.CellScrolledAction); },
                  [](UIIsleCtrl& c, lua::LuaFunction fn) { c.CellScrolledAction = FromScript<>(std::move(fn)); });
    lua::Class<DungeonMapPect, engine::Component>(L, "DungeonMapPect").Property<&DungeonMapPect::AreaPect>("AreaPect");
}

}  // namespace Bindings
