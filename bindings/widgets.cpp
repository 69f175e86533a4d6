// The input relays the scripts use on UI objects: the click trigger and the long-press trigger
// with their events.
#include "bindings/bindings.h"
#include "bindings/ui_event_proxy.h"
#include "engine/lua/binding.h"
#include "engine/ui/event_system.h"
#include "ui/event_relays.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

// The pointer handlers as the scripts call them: an event of the current event system.
template <void (LongPressEventTrigger::*Handler)(engine::PointerEventData&)>
void Relay(LongPressEventTrigger& trigger) {
    engine::PointerEventData e(engine::EventSystem::current());
    (trigger.*Handler)(e);
}

}  // namespace

// The recycling lists (widget_lists.cpp).
void RegisterWidgetLists(lua_State* L);
// The text widgets and small components (widget_text.cpp).
void RegisterWidgetText(lua_State* L);
// Tabs, carousels, paged and snap layouts, hand cards (widget_layout.cpp).
void RegisterWidgetLayout(lua_State* L);

void RegisterWidgets(lua_State* L) {
    RegisterWidgetLists(L);
    RegisterWidgetText(L);
    RegisterWidgetLayout(L);
    lua::Class<PointerTrigger, engine::Behaviour>(L, "PointerTrigger")
        .Property("OnClick", [](PointerTrigger& t) { return ProxyFor(t, &PointerTrigger::OnClick, "OnClick"); })
        .Method("OnPointerClick", [](PointerTrigger& t) { t.OnClick.Invoke(); });

    lua::Class<LongPressEventTrigger, engine::Behaviour>(L, "LongPressEventTrigger")
        .Field<&LongPressEventTrigger::TimeInterval>("TimeInterval")
        .Field<&LongPressEventTrigger::TimeDelay>("TimeDelay")
        .Field<&LongPressEventTrigger::IsRepeat>("IsRepeat")
        .Property("OnLongPress", [](LongPressEventTrigger& t) { return ProxyFor(t, &LongPressEventTrigger::OnLongPress, "OnLongPress"); })
        .Property("OnPress", [](LongPressEventTrigger& t) { return ProxyFor(t, &LongPressEventTrigger::OnPress, "OnPress"); })
        .Property("OnUp", [](LongPressEventTrigger& t) { return ProxyFor(t, &LongPressEventTrigger::OnUp, "OnUp"); })
        .Property("OnDown", [](LongPressEventTrigger& t) { return ProxyFor(t, &LongPressEventTrigger::OnDown, "OnDown"); })
        .Method<&Relay<&LongPressEventTrigger::OnPointerDown>>("OnPointerDown")
        .Method<&Relay<&LongPressEventTrigger::OnPointerUp>>("OnPointerUp")
        .Method<&Relay<&LongPressEventTrigger::OnPointerExit>>("OnPointerExit");
}

}  // namespace Bindings
