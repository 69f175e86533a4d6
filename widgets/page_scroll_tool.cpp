/*
 * Turns a scrollbar's continuous value into discrete pages. InitPages computes a target value and
 * a band for each page and hooks the scroll view's drag events; a drag or click then only chooses
 * a target through GlideTo, and Update moves the scrollbar there over the following frames. While
 * it moves, Update also sets the current page and tells the script which button is selected.
 * InitPages has to run before drags or clicks have any effect.
 */
#include "widgets/page_scroll_tool.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/maths.h"
#include "widgets/friend_chat_tools.h"

void PageScrollTool::InitPages(int n) {
    rect = engine::Ref<ReScrollRect>(GetComponent<ReScrollRect>());
    // A scrollbar set on the template wins; otherwise the view's horizontal one is preferred to
    // its vertical one.
    if (!m_Scrollbar && rect)
        m_Scrollbar = engine::Ref<engine::Scrollbar>(rect->horizontalScrollbar() ? rect->horizontalScrollbar() : rect->verticalScrollbar());
    if (rect) {
        rect->OnPointerUp = [this] { OnDragEnd(); };
        // A new drag cancels a running glide, which would otherwise keep pulling the scrollbar
        // away from the finger.
        rect->OnPointerDown = [this] { mNeedMove = false; };
    }

    // A band holds the values above its minimum up to its maximum; one page has the whole range
    // with its target at 0.
    m_ScrollArray.clear();
    targetValues.clear();
    // Targets are spaced so that the first is 0 and the last 1. For five pages a is 0.25, and page
    // 1 has target 0.25 with a band from 0.125 to 0.375; the end pages get half a band, such as 0
    // to 0.125.
    const float a = n > 1 ? 1.0f / float(n - 1) : 1.0f;
    for (int i = 0; i < n; ++i) {
        float target = n > 1 ? a * float(i) : 0.0f;
        ActiveValue band{i == 0 ? 0.0f : target - a / 2, i == n - 1 ? 1.0f : target + a / 2};
        targetValues.push_back(target);
        m_ScrollArray[target] = band;
    }
    pageNum = n;

    if (bottomParent) {
        // Old buttons go first, so calling InitPages again does not pile up a second row.
        FriendChatTools::DeleteAllChilds(bottomParent->gameObject());
        m_BtnArray.clear();
    }
    if (bottomParent && bottomPrefab && n > 0) {
        for (int i = 0; i < n; ++i) {
            engine::GameObject* button = engine::Instantiate(bottomPrefab.get());
            button->transform()->SetParent(bottomParent.get(), true);
            // Parenting kept the world placement, so the local position and scale are set
            // afterwards.
            button->transform()->SetLocalPosition({0, 0, 0});
            button->transform()->SetLocalScale({1, 1, 1});
            m_BtnArray[i] = engine::Ref<engine::GameObject>(button);
            Widgets::CallScript(onInitBottomItemLua, mSelf, button, i);
        }
    }
    if (n > 0) ShowPage(0);
}

// Calls the script once for each button, with true only for the selected page, so the others can
// be drawn as unselected.
void PageScrollTool::ShowPage(int page) {
    curPageNum = page;
    if (m_BtnArray.empty() || !OnShowBottomItemLua.valid()) return;
    for (const auto& [index, button] : m_BtnArray) Widgets::CallScript(OnShowBottomItemLua, mSelf, button.get(), index, index == page);
}

void PageScrollTool::GlideTo(float target) {
    mTargetValue = target;
    // Each glide starts from rest; speed left over from an earlier one would carry into
    // SmoothDamp.
    mMoveSpeed = 0;
    mNeedMove = true;
}

void PageScrollTool::OnDragEnd() {
    if (!m_Scrollbar || m_ScrollArray.empty()) return;
    // A release at exactly 0 or past either end matches no band and glides back to the last
    // target; only the one page of a one-page view takes 0 as well.
    const float v = m_Scrollbar->value();
    for (const auto& [target, band] : m_ScrollArray) {
        bool above = v > band.minValue || (pageNum == 1 && v == band.minValue);
        if (above && v <= band.maxValue) {
            mTargetValue = target;
            break;
        }
    }
    GlideTo(mTargetValue);
}

void PageScrollTool::OnLeftClick() {
    // The page number is not changed here; Update does it once the glide is under way.
    // SetSelectPage accepts any number, so the index is also checked against the targets, and as
    // size_t a negative one fails that check.
    if (curPageNum < pageNum - 1 && size_t(curPageNum + 1) < targetValues.size()) GlideTo(targetValues[size_t(curPageNum + 1)]);
}

void PageScrollTool::OnRightClick() {
    if (curPageNum > 0 && size_t(curPageNum - 1) < targetValues.size()) GlideTo(targetValues[size_t(curPageNum - 1)]);
}

void PageScrollTool::OnBottomClick(int page) {
    if (page < 0 || size_t(page) >= targetValues.size()) return;
    ShowPage(page);
    GlideTo(targetValues[size_t(page)]);
}

void PageScrollTool::Update() {
    if (!mNeedMove || !m_Scrollbar) return;
    float v = m_Scrollbar->value();
    // SmoothDamp only approaches its target, so the last hundredth is jumped to end the glide on
    // the exact value.
    if (std::fabs(v - mTargetValue) < 0.01f) {
        m_Scrollbar->SetValue(mTargetValue);
        mNeedMove = false;
        return;
    }
    m_Scrollbar->SetValue(engine::Mathf::SmoothDamp(v, mTargetValue, mMoveSpeed, SMOOTH_TIME));
    // Exact comparison works because the glide targets are copies of these same floats, never
    // recomputed. The script is thus called on every moving frame.
    auto it = std::find(targetValues.begin(), targetValues.end(), mTargetValue);
    if (it != targetValues.end()) ShowPage(int(it - targetValues.begin()));
}

void PageScrollTool::OnDestroy() {
    // These handlers capture this, so they must not outlast the component.
    if (rect) {
        rect->OnPointerUp.reset();
        rect->OnPointerDown.reset();
    }
    onInitBottomItemLua.reset();
    OnShowBottomItemLua.reset();
    mSelf.reset();
}

void PageScrollTool::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("bottomParent")) bottomParent = engine::Ref<engine::Transform>(engine::ReferenceField<engine::Transform>(fields, "bottomParent"));
    if (fields.contains("bottomPrefab")) bottomPrefab = engine::Ref<engine::GameObject>(engine::ReferenceField<engine::GameObject>(fields, "bottomPrefab"));
    if (fields.contains("m_Scrollbar")) m_Scrollbar = engine::Ref<engine::Scrollbar>(engine::ReferenceField<engine::Scrollbar>(fields, "m_Scrollbar"));
}

// rect is absent here because InitPages looks it up on its own object.
void PageScrollTool::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(bottomParent);
    map.Remap(bottomPrefab);
    map.Remap(m_Scrollbar);
}
