#include "widgets/widget_types.h"

#include <mutex>

#include "widgets/emoji_text.h"
#include "widgets/prefab_helper.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/text_pic.h"
#include "widgets/ui_diff_size_warp_content.h"
#include "widgets/ui_group_warp_content.h"
#include "widgets/ui_ring_wrap_content.h"
#include "widgets/ui_warp_content.h"

void RegisterWidgetTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::ComponentTypes;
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
    });
}
