#pragma once
// A world with an overlay canvas of the default 1334 x 750 screen, an event system with the
// pointer input module, and helpers to build rectangles under it.
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world_fixture.h"

namespace ui_testing {

class UIFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        engine::RegisterUIComponentTypes();
    }

    static engine::GameObject* MakeRect(const std::string& name, engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::CreateWith<engine::RectTransform>(name);
        if (parent) go->transform()->SetParent(parent, false);
        return go;
    }
    static engine::RectTransform* RT(engine::GameObject* go) { return static_cast<engine::RectTransform*>(go->transform()); }

    // A rect placed by its lower-left corner at (x, y) of the parent's local space, pivot there.
    static engine::RectTransform* Place(engine::GameObject* go, float x, float y, float w, float h) {
        auto* rt = RT(go);
        glm::vec2 centre(0.0f);
        if (auto* p = dynamic_cast<engine::RectTransform*>(rt->parent())) centre = p->rect().center();
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({w, h});
        rt->SetAnchoredPosition(glm::vec2(x, y) - centre);
        return rt;
    }

    engine::Canvas* MakeCanvas(const std::string& name = "Canvas") {
        auto* go = MakeRect(name);
        auto* canvas = go->AddComponent<engine::Canvas>();
        go->AddComponent<engine::GraphicRaycaster>();
        return canvas;
    }

    engine::EventSystem* MakeEventSystem() {
        auto* go = engine::GameObject::Create("EventSystem");
        auto* es = go->AddComponent<engine::EventSystem>();
        go->AddComponent<engine::StandaloneInputModule>();
        return es;
    }

    engine::InputQueue& input() { return engine::InputQueue::Get(); }
};

}  // namespace ui_testing
