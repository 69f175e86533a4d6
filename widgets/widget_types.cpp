/*
 * Binds widget classes to the strings under which engine::ComponentTypes knows them. Nothing
 * registers itself: a widget gets its name here because its header is included above and it has a
 * Register line in the function below. The work happens in one guarded pass, so the function can
 * be called from several places, and it has to run before the first lookup by name. The order of
 * the lines carries no meaning, as no entry refers to another.
 */
#include "widgets/widget_types.h"

#include <mutex>

#include "widgets/emoji_input.h"
#include "widgets/enhanced_scroll_view.h"
#include "widgets/effect_player.h"
#include "widgets/enhanced_scroll_view_2d.h"
#include "widgets/hand_cards.h"
#include "widgets/layout_helpers.h"
#include "widgets/page_scroll_tool.h"
#include "widgets/scroll_view_layout.h"
#include "widgets/emoji_text.h"
#include "widgets/mesh_effects.h"
#include "widgets/prefab_helper.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/size_components.h"
#include "widgets/tab_navigator.h"
#include "widgets/text_pic.h"
#include "widgets/timed_displays.h"
#include "widgets/ui_image_text.h"
#include "widgets/ui_diff_size_warp_content.h"
#include "widgets/ui_group_warp_content.h"
#include "widgets/ui_ring_wrap_content.h"
#include "widgets/ui_warp_content.h"

void RegisterWidgetTypes() {
    // The flag is static, so it is shared by all calls for the life of the process. A later call
    // finds it set and returns without touching the table.
    static std::once_flag once;
    // Callers that arrive during the first pass wait here until it ends, so they return to a
    // complete table, not a half-filled one. Should a Register call throw, the flag stays unset
    // and the next call runs the whole list again from the top.
    std::call_once(once, [] {
        using engine::ComponentTypes;
        // The template argument and the string are independent: the compiler checks the class but
        // not the text. When a class is renamed, its string has to stay as it is, or stored
        // templates and scripts that use the old name no longer find it. The spelling counts to
        // the letter, as with the small first letter of "uTweenTextWord".
        ComponentTypes::Register<ReScrollRect>("ReScrollRect");
        ComponentTypes::Register<UIWarpContent>("UIWarpContent");
        ComponentTypes::Register<UIGroupWarpContent>("UIGroupWarpContent");
        ComponentTypes::Register<UIDiffSizeWarpContent>("UIDiffSizeWarpContent");
        ComponentTypes::Register<UIRingWrapContent>("UIRingWrapContent");
        ComponentTypes::Register<PrefabHelper>("PrefabHelper");
        ComponentTypes::Register<UILevelScrollView>("UILevelScrollView");
        ComponentTypes::Register<DiffSizeContentItem>("DiffSizeContentItem");
        ComponentTypes::Register<EmojiText>("EmojiText");
        ComponentTypes::Register<TextPic>("TextPic");
        ComponentTypes::Register<CaretPosRecorder>("CaretPosRecorder");
        ComponentTypes::Register<ReInputField>("ReInputField");
        ComponentTypes::Register<UICharLimit>("UICharLimit");
        ComponentTypes::Register<Gradient>("Gradient");
        ComponentTypes::Register<UIImageMirror>("UIImageMirror");
        ComponentTypes::Register<ShrinkText>("ShrinkText");
        ComponentTypes::Register<TextAlphaAdapter>("TextAlphaAdapter");
        ComponentTypes::Register<PreferredAutoSize>("PreferredAutoSize");
        ComponentTypes::Register<ResetWidth>("ResetWidth");
        ComponentTypes::Register<AdjustRotateUIObj>("AdjustRotateUIObj");
        ComponentTypes::Register<MyDragObject>("MyDragObject");
        ComponentTypes::Register<UIDisplayOneByOne>("UIDisplayOneByOne");
        ComponentTypes::Register<UITimer>("UITimer");
        ComponentTypes::Register<uTweenTextWord>("uTweenTextWord");
        ComponentTypes::Register<UIAutoScrollText>("UIAutoScrollText");
        ComponentTypes::Register<UIImageText>("UIImageText");
        ComponentTypes::Register<TabNavigator>("TabNavigator");
        ComponentTypes::Register<TabItem>("TabItem");
        ComponentTypes::Register<DropDownHelper>("DropDownHelper");
        ComponentTypes::Register<SpriteButton>("SpriteButton");
        ComponentTypes::Register<NoDrawBlock>("NoDrawBlock");
        ComponentTypes::Register<PageScrollTool>("PageScrollTool");
        ComponentTypes::Register<AnimationCurveHelper>("AnimationCurveHelper");
        ComponentTypes::Register<BottomScrollViewLayout>("BottomScrollViewLayout");
        ComponentTypes::Register<AutoLayoutGridView>("AutoLayoutGridView");
        ComponentTypes::Register<BackPackItemSaleSelect>("BackPackItemSaleSelect");
        ComponentTypes::Register<ScrollViewLayout>("ScrollViewLayout");
        ComponentTypes::Register<EnhancedScrollView>("EnhancedScrollView");
        ComponentTypes::Register<ScrollViewItem>("ScrollViewItem");
        ComponentTypes::Register<EnhancedScrollView2D>("EnhancedScrollView2D");
        ComponentTypes::Register<ClickHandCard>("ClickHandCard");
        ComponentTypes::Register<DragHandCard>("DragHandCard");
        ComponentTypes::Register<DropHandCard>("DropHandCard");
        ComponentTypes::Register<EffectPlayer>("EffectPlayer");
    });
}
