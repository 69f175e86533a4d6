// The UI framework's script-facing classes: the panel manager, the sorting layers, the view
// behaviour with its binding forms, and the shared click throttle.
#include <memory>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "engine/world.h"
#include "ui/delay_lua_fun.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/sorting_layer_controller.h"

namespace Bindings {

namespace lua = engine::lua;
using ClientFramework::DelayLuaFun;
using ClientFramework::LuaBehaviour;
using ClientFramework::PanelManager;

namespace {

// A script function set as the AfterTrigger hook, so reading the hook gives it back.
struct ScriptHook {
    lua::LuaFunction fn;
    void operator()(engine::GameObject* go) const { fn.Call(go); }
};

// The panel manager's operations are class-level; a script may still call them on the
// instance (with ':'), which passes the manager first.
int FirstArgument(lua_State* L) { return lua::Stack<PanelManager>::Is(L, 1) ? 2 : 1; }

int CreatePanel(lua_State* L) {
    return lua::Guard(L, [L] {
        int at = FirstArgument(L);
        std::string path = lua::Stack<std::string>::Get(L, at);
        lua::LuaFunction fn = lua::Stack<lua::LuaFunction>::Get(L, at + 1);
        lua::LuaTable self = lua::Stack<lua::LuaTable>::Get(L, at + 2);
        PanelManager::CreatePanel(path, fn, self);
        return 0;
    });
}

int ClosePanelUI(lua_State* L) {
    return lua::Guard(L, [L] {
        PanelManager::ClosePanelUI(lua::Stack<engine::GameObject*>::Get(L, FirstArgument(L)));
        return 0;
    });
}

// AddClick (object, function [, self [, data]] [, throttle]).
int AddClick(lua_State* L) {
    return lua::Guard(L, [L] {
        LuaBehaviour& self = lua::Stack<LuaBehaviour>::Get(L, 1);
        int last = lua_gettop(L);
        bool throttle = true;
        if (last >= 4 && lua_type(L, last) == LUA_TBOOLEAN) throttle = lua_toboolean(L, last--) != 0;
        engine::GameObject* go = lua::Stack<engine::GameObject*>::Get(L, 2);
        lua::LuaFunction fn = lua::Stack<lua::LuaFunction>::Get(L, 3);
        switch (last) {
            case 3: self.AddClick(go, fn, throttle); break;
            case 4: self.AddClick(go, fn, lua::Stack<lua::LuaTable>::Get(L, 4), throttle); break;
            case 5: self.AddClick(go, fn, lua::Stack<lua::LuaTable>::Get(L, 4), lua::Stack<lua::LuaTable>::Get(L, 5), throttle); break;
            default: throw lua::BindingError("no AddClick form takes " + std::to_string(lua_gettop(L) - 1) + " arguments");
        }
        return 0;
    });
}

// AddLongClick: the forms differ by count, a number third argument (the repeat interval) and
// a boolean last one (the short press's throttle).
int AddLongClick(lua_State* L) {
    return lua::Guard(L, [L] {
        LuaBehaviour& self = lua::Stack<LuaBehaviour>::Get(L, 1);
        int n = lua_gettop(L) - 1;
        engine::GameObject* go = lua::Stack<engine::GameObject*>::Get(L, 2);
        float delay = lua::Stack<float>::Get(L, 3);
        bool interval = n >= 4 && lua_type(L, 4) == LUA_TNUMBER;
        auto fn = [L](int idx) { return lua::Stack<lua::LuaFunction>::Get(L, idx); };
        auto value = [L](int idx) { return lua::LuaRef::FromStack(L, idx); };
        if (n == 3) {
            self.AddLongClick(go, delay, fn(4));
        } else if (n == 4 && interval) {
            self.AddLongClick(go, delay, lua::Stack<float>::Get(L, 4), fn(5));
        } else if (n == 6) {
            self.AddLongClick(go, delay, fn(4), fn(5), fn(6), value(7));
        } else if (n == 7 && interval) {
            self.AddLongClick(go, delay, lua::Stack<float>::Get(L, 4), fn(5), fn(6), fn(7), value(8));
        } else if (n == 7 && lua_type(L, 8) == LUA_TBOOLEAN) {
            self.AddLongClick(go, delay, fn(4), fn(5), fn(6), fn(7), lua_toboolean(L, 8) != 0);
        } else if (n == 7) {
            self.AddLongClick(go, delay, fn(4), fn(5), fn(6), fn(7), value(8));
        } else {
            throw lua::BindingError("no AddLongClick form takes " + std::to_string(n) + " arguments");
        }
        return 0;
    });
}

// Script-made holders (outside the pool) live until the end of the run.
std::vector<std::unique_ptr<DelayLuaFun>>& ScriptHolders() {
    static std::vector<std::unique_ptr<DelayLuaFun>> holders;
    return holders;
}
[[maybe_unused]] const bool g_holdersReset = engine::World::AddProcessReset([] { ScriptHolders().clear(); });

}  // namespace

void RegisterUI(lua_State* L) {
    lua::Class<PanelManager, Manager>(L, "ClientFramework.PanelManager")
        .StaticOverload(
            "GetInst", [] { return PanelManager::GetInst(); }, [](engine::GameObject* root) { return PanelManager::GetInst(root); })
        .RawStatic("CreatePanel", &CreatePanel)
        .RawStatic("ClosePanelUI", &ClosePanelUI)
        .Raw("CreatePanel", &CreatePanel)
        .Raw("ClosePanelUI", &ClosePanelUI);

    lua::Class<SortingLayerController, engine::Behaviour>(L, "SortingLayerController")
        .Method("SetLayerSelf", [](SortingLayerController& c) { c.SetLayerSelf(); });

    lua::Class<LuaBehaviour, View>(L, "ClientFramework.LuaBehaviour")
        .Raw("AddClick", &AddClick)
        .Raw("AddLongClick", &AddLongClick)
        .Method("AddValueChange", [](LuaBehaviour& b, engine::GameObject* go, lua::LuaFunction fn) { b.AddValueChange(go, fn); })
        .Method("RemoveClick", [](LuaBehaviour& b, engine::GameObject* go) { b.RemoveClick(go); })
        .Method("RemoveValueChange", [](LuaBehaviour& b, engine::GameObject* go) { b.RemoveValueChange(go); })
        .Method("ClearClick", [](LuaBehaviour& b) { b.ClearClick(); })
        .Property(
            "AfterTrigger",
            [](LuaBehaviour& b) {
                const ScriptHook* hook = b.AfterTrigger.target<ScriptHook>();
                return hook ? hook->fn : lua::LuaFunction();
            },
            [](LuaBehaviour& b, lua::LuaFunction fn) {
                b.AfterTrigger = fn.valid() ? LuaBehaviour::Action(ScriptHook{std::move(fn)}) : LuaBehaviour::Action();
            });

    lua::Class<DelayLuaFun>(L, "ClientFramework.DelayLuaFun")
        .Static("New",
                [] {
                    ScriptHolders().push_back(std::make_unique<DelayLuaFun>());
                    return ScriptHolders().back().get();
                })
        .Static("SetNow", [] { DelayLuaFun::SetNow(); })
        .Static("ClearTime", [] { DelayLuaFun::ClearTime(); })
        .Static("IsInCountDown", [] { return DelayLuaFun::IsInCountDown(); });
}

}  // namespace Bindings
