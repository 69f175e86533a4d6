#pragma once
// A canvas with an event system and the pool module, and builders of the scroll views the
// recycling lists sit on: a 300 x 400 view at the canvas centre whose content's origin is its
// top-left corner, and item templates kept hidden outside the view.
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "resources/pool_module.h"
#include "tests/engine/ui/ui_fixture.h"
#include "widgets/widget_types.h"

namespace widgets_testing {

class ListFixture : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RegisterWidgetTypes();
        canvas = MakeCanvas();
        MakeEventSystem();
        pools = std::make_unique<GameBase::PoolModule>();
        templates = MakeRect("Templates", canvas->transform());
        templates->SetActive(false);
    }
    void TearDown() override {
        pools.reset();
        UIFixture::TearDown();
    }

    // A view of the scroll view type S, content anchored at its top-left corner.
    template <class S = engine::ScrollRect>
    S* MakeView(const std::string& name, glm::vec2 size = {300, 400}) {
        engine::GameObject* view = MakeRect(name, canvas->transform());
        RT(view)->SetSizeDelta(size);
        view->AddComponent<engine::Image>();
        auto* scroll = view->AddComponent<S>();
        engine::GameObject* c = MakeRect("Content", view->transform());
        engine::RectTransform* content = RT(c);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta(size);
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        return scroll;
    }

    // A hidden item template of that size, pivot and anchors at its top-left corner.
    engine::GameObject* MakeItem(const std::string& name, glm::vec2 size) {
        engine::GameObject* go = MakeRect(name, templates->transform());
        engine::RectTransform* rt = RT(go);
        rt->SetAnchorMin({0, 1});
        rt->SetAnchorMax({0, 1});
        rt->SetPivot({0, 1});
        rt->SetSizeDelta(size);
        return go;
    }

    // Active children of the content with their names, in child order.
    static std::vector<std::string> Shown(engine::RectTransform* content) {
        std::vector<std::string> out;
        for (engine::Transform* t : content->children())
            if (t->gameObject()->activeSelf()) out.push_back(t->gameObject()->name());
        return out;
    }

    engine::Canvas* canvas = nullptr;
    engine::GameObject* templates = nullptr;
    std::unique_ptr<GameBase::PoolModule> pools;
};

}  // namespace widgets_testing
