/*
 * Registers the component classes of the UI under the names that templates and scripts use for
 * them, the engine's own UI types and the dialogs' types first, then the framework's classes one
 * by one. It runs once per process, however often and from whichever thread it is called.
 */
#include "ui/ui_types.h"

#include <mutex>

#include "engine/ui/graphic.h"
#include "ui/blur_shot.h"
#include "ui/bubble_info.h"
#include "ui/delay_components.h"
#include "ui/dialog_hooks.h"
#include "ui/event_relays.h"
#include "ui/joystick.h"
#include "ui/lua_behaviour.h"
#include "ui/message_items.h"
#include "ui/panel_manager.h"
#include "ui/screen_adapter.h"
#include "ui/screen_switch.h"
#include "ui/small_components.h"
#include "ui/sorting_layer_controller.h"
#include "ui/tutorial.h"
#include "ui/tutorial_nav.h"
#include "ui/ui_manager.h"
#include "ui/ui_tools.h"

void RegisterUIFrameworkTypes() {
    static std::once_flag once;
    // A caller that comes in while another thread is registering waits until that thread is done,
    // so on return the whole list is in place for every caller. If the registration throws, the
    // flag stays unset and the next call tries again.
    std::call_once(once, [] {
        engine::RegisterUIComponentTypes();
        UIDialogs::RegisterTypes();
        using engine::ComponentTypes;
        // The string is the key and the template argument the class behind it. A class can be
        // renamed in C++ without touching data as long as its string stays; changing a string
        // breaks the templates and scripts that use it. A new component needs its header included
        // above and a line here.
        ComponentTypes::Register<UIManager>("UIManager");
        ComponentTypes::Register<UpdateMatchWidthOrHeight>("UpdateMatchWidthOrHeight");
        ComponentTypes::Register<RectFixedScale>("RectFixedScale");
        ComponentTypes::Register<AutoAdjustAllScreen>("AutoAdjustAllScreen");
        // Classes from a namespace are registered under their bare name, so no other class may use
        // "PanelManager" or "LuaBehaviour".
        ComponentTypes::Register<ClientFramework::PanelManager>("PanelManager");
        ComponentTypes::Register<ClientFramework::LuaBehaviour>("LuaBehaviour");
        ComponentTypes::Register<LongPressEventTrigger>("LongPressEventTrigger");
        ComponentTypes::Register<EventForward>("EventForward");
        ComponentTypes::Register<EventPass>("EventPass");
        ComponentTypes::Register<PointerTrigger>("PointerTrigger");
        ComponentTypes::Register<SortingLayerController>("SortingLayerController");
        // The functions of UITools are static and need no instance; the entry lets a node carry it
        // by name like any other behaviour.
        ComponentTypes::Register<UITools>("UITools");
        ComponentTypes::Register<UIButtonHelper>("UIButtonHelper");
        ComponentTypes::Register<LanguageText>("LanguageText");
        ComponentTypes::Register<LanguageImage>("LanguageImage");
        ComponentTypes::Register<UIExport>("UIExport");
        ComponentTypes::Register<BubbleInfo>("BubbleInfo");
        ComponentTypes::Register<AddGUIOverlayShader>("AddGUIOverlayShader");
        ComponentTypes::Register<UI_WorldText_Update>("UI_WorldText_Update");
        ComponentTypes::Register<UI_MessageInfo_Update>("UI_MessageInfo_Update");
        ComponentTypes::Register<UIReplaceDisplayItem>("UIReplaceDisplayItem");
        ComponentTypes::Register<Delay>("Delay");
        ComponentTypes::Register<DelayTimeRemove>("DelayTimeRemove");
        ComponentTypes::Register<CountDownTimer>("CountDownTimer");
        ComponentTypes::Register<UI_SwitchScreen_Update>("UI_SwitchScreen_Update");
        ComponentTypes::Register<UI_MaskScreenSwitch_Update>("UI_MaskScreenSwitch_Update");
        ComponentTypes::Register<ScreenSwitchModule>("ScreenSwitchModule");
        ComponentTypes::Register<UIScreenAdapter>("UIScreenAdapter");
        ComponentTypes::Register<UI_Joystick_Ctrl>("UI_Joystick_Ctrl");
        ComponentTypes::Register<UI_ScrollerCtrl>("UI_ScrollerCtrl");
        ComponentTypes::Register<UI_Item_Container>("UI_Item_Container");
        ComponentTypes::Register<SmoothTranslateSortObj>("SmoothTranslateSortObj");
        ComponentTypes::Register<EffectMask>("EffectMask");
        ComponentTypes::Register<UI_TestFull_Panel>("UI_TestFull_Panel");
        ComponentTypes::Register<HollowOutMask>("HollowOutMask");
        ComponentTypes::Register<TutorialHelper>("TutorialHelper");
        ComponentTypes::Register<TutorialLookAt>("TutorialLookAt");
        ComponentTypes::Register<HighLightHelper>("HighLightHelper");
        ComponentTypes::Register<TutorialNav>("TutorialNav");
        ComponentTypes::Register<BlurShotHolder>("BlurShotHolder");
    });
}
