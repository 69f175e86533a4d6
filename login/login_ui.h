#pragma once
// Small pieces the login screens share: click bindings of their buttons, and the template
// references of their components (read when a template is built, kept pointing into the copy
// when it is instantiated).
#include <functional>
#include <initializer_list>
#include <string_view>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace LoginUi {

using Action = std::function<void(engine::GameObject*)>;

// One button's click, bound to one action at a time: through the view behaviour when the panel
// manager's binding is installed (it plays the click sound), otherwise on the button's own
// click event. Binding again replaces the action.
class ClickBinding {
public:
    void Bind(engine::GameObject* panel, engine::Button* button, Action action);
    void Unbind();

private:
    engine::Ref<engine::Button> m_button;
    engine::UIEvent<>::Id m_listener = 0;
};

// Reads a reference field into the handle when the template names it.
template <class T>
void ReadRef(const nlohmann::json& fields, std::string_view key, engine::Ref<T>& out) {
    if (fields.contains(key)) out = engine::Ref<T>(engine::ReferenceField<T>(fields, key));
}

// The object's component of exactly type T (a class nothing derives from), found by its type
// alone instead of a cast per component.
template <class T>
T* OwnComponent(engine::GameObject* go) {
    if (!go) return nullptr;
    for (const auto& c : go->components()) {
        const engine::Component& component = *c;
        if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
    }
    return nullptr;
}

// Nothing to run after a binding's own method.
struct NoThen {
    void operator()(bool) const {}
};

// Binds a component's method to the value change of the toggle on its object (the object's own
// toggle when none is given), once, and after it what follows. The listener holds what follows
// itself: one allocation per binding.
template <auto Method, class C, class Then>
void BindOwnToggle(C* self, bool& bound, Then then, engine::Toggle* toggle) {
    if (bound) return;
    bound = true;
    if (!toggle) toggle = self->gameObject()->template GetComponent<engine::Toggle>();
    if (!toggle) return;
    toggle->onValueChanged.AddListener([ref = engine::Ref<C>(self), then = std::move(then)](bool on) {
        if (C* c = ref.get()) (c->*Method)();
        then(on);
    });
}

// Shows or hides a referenced object (nothing when absent).
template <class T>
void SetShown(const engine::Ref<T>& ref, bool shown) {
    if (T* t = ref.get()) t->gameObject()->SetActive(shown);
}

}  // namespace LoginUi
