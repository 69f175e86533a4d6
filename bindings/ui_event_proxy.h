#pragma once
// A control's event (engine::UIEvent) as the scripts hold it: AddListener, RemoveListener,
// RemoveAllListeners, GetPersistentEventCount and, for an event without arguments (a click),
// Invoke; reading as empty once its control is destroyed. One proxy per control and event, kept by the world.
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "engine/lua/refs.h"
#include "engine/object.h"
#include "engine/ui/ui_event.h"
#include "engine/world.h"

namespace Bindings {

class UIEventProxy : public engine::Object {
public:
    engine::Ref<engine::Component> owner;
    std::function<uint64_t(engine::Component&, engine::lua::LuaFunction)> add;
    std::function<void(engine::Component&, uint64_t)> remove;
    std::function<void(engine::Component&)> removeAll;
    std::function<int(engine::Component&)> count;
    std::function<void(engine::Component&)> invoke;  // empty for an event with arguments
};

struct UIEventProxies : engine::WorldService {
    std::map<std::pair<int, std::string_view>, std::unique_ptr<UIEventProxy>> proxies;
};

// The proxy of a component's event member; name tells the events of one component apart.
template <class C, class... A>
UIEventProxy* ProxyFor(C& control, engine::UIEvent<A...> C::*member, std::string_view name) {
    auto& table = engine::World::Current().Service<UIEventProxies>().proxies;
    auto key = std::make_pair(control.GetInstanceID(), name);
    auto& slot = table[key];
    if (!slot) {
        slot = std::make_unique<UIEventProxy>();
        slot->owner = engine::Ref<engine::Component>(&control);
        slot->add = [member](engine::Component& c, engine::lua::LuaFunction fn) {
            return (static_cast<C&>(c).*member).AddListener([fn](A... args) { fn.Call(args...); });
        };
        slot->remove = [member](engine::Component& c, uint64_t id) { (static_cast<C&>(c).*member).RemoveListener(id); };
        slot->removeAll = [member](engine::Component& c) { (static_cast<C&>(c).*member).RemoveAllListeners(); };
        slot->count = [member](engine::Component& c) { return (static_cast<C&>(c).*member).listenerCount(); };
        if constexpr (sizeof...(A) == 0) slot->invoke = [member](engine::Component& c) { (static_cast<C&>(c).*member).Invoke(); };
    }
    return slot.get();
}

}  // namespace Bindings
