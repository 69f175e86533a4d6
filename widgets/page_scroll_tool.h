#pragma once
// A scroll view divided into equally spaced pages along its scrollbar's range, with a row of
// page buttons: after a drag the view glides to the page whose band holds the scrollbar value;
// arrow and page-button clicks glide to the neighbouring or chosen page.
#include <map>
#include <vector>

#include "engine/ui/selectable.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/widget_delegate.h"

class PageScrollTool : public engine::Behaviour {
public:
    // Scrollbar values that belong to a page: above minValue, at most maxValue (the first page
    // also takes minValue itself).
    struct ActiveValue {
        float minValue = 0, maxValue = 0;
    };

    PageScrollTool() = default;
    PageScrollTool(const PageScrollTool& o)
        : Behaviour(o), bottomParent(o.bottomParent), bottomPrefab(o.bottomPrefab), m_Scrollbar(o.m_Scrollbar) {}

    static constexpr float MOVE_SPEED = 1.0f;
    static constexpr float SMOOTH_TIME = 0.1f;

    engine::Ref<ReScrollRect> rect;
    engine::Ref<engine::Transform> bottomParent;
    engine::Ref<engine::GameObject> bottomPrefab;
    Widgets::LuaTable mSelf;
    Widgets::LuaFunction onInitBottomItemLua, OnShowBottomItemLua;
    float mTargetValue = 0;
    bool mNeedMove = false;
    float mMoveSpeed = 0;
    engine::Ref<engine::Scrollbar> m_Scrollbar;
    int curPageNum = 0;
    int pageNum = 0;
    std::map<float, ActiveValue> m_ScrollArray;
    std::map<int, engine::Ref<engine::GameObject>> m_BtnArray;
    std::vector<float> targetValues;

    void SetSelf(Widgets::LuaTable self) { mSelf = std::move(self); }
    // Rebuilds the pages, their bands and buttons for n pages and shows page 0.
    void InitPages(int n);
    void OnLeftClick();
    void OnRightClick();
    void OnBottomClick(int page);
    void SetSelectPage(int page) { curPageNum = page; }

    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void OnDragEnd();
    void GlideTo(float target);
    void ShowPage(int page);
};
