/*
 * Registers the UI component classes with ComponentTypes, each under its class name as a string.
 * The work sits in one function that runs its body once per process, whether the static
 * initialiser at the end or an explicit call gets there first. A new UI component needs its header
 * included here and a line in the list.
 */
#include <mutex>

#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

void RegisterUIComponentTypes() {
    // Guards against a second registration and makes concurrent callers wait until the first has
    // finished. If a registration throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        ComponentTypes::Register<RectTransform>("RectTransform");
        ComponentTypes::Register<Canvas>("Canvas");
        ComponentTypes::Register<CanvasScaler>("CanvasScaler");
        ComponentTypes::Register<CanvasGroup>("CanvasGroup");
        ComponentTypes::Register<Shadow>("Shadow");
        ComponentTypes::Register<Outline>("Outline");
        ComponentTypes::Register<Text>("Text");
        ComponentTypes::Register<Image>("Image");
        ComponentTypes::Register<RawImage>("RawImage");
        ComponentTypes::Register<Selectable>("Selectable");
        ComponentTypes::Register<Button>("Button");
        ComponentTypes::Register<Toggle>("Toggle");
        ComponentTypes::Register<ToggleGroup>("ToggleGroup");
        ComponentTypes::Register<Slider>("Slider");
        ComponentTypes::Register<Scrollbar>("Scrollbar");
        ComponentTypes::Register<ScrollRect>("ScrollRect");
        ComponentTypes::Register<InputField>("InputField");
        ComponentTypes::Register<Dropdown>("Dropdown");
        ComponentTypes::Register<Mask>("Mask");
        ComponentTypes::Register<RectMask2D>("RectMask2D");
        ComponentTypes::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
        ComponentTypes::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
        ComponentTypes::Register<GridLayoutGroup>("GridLayoutGroup");
        ComponentTypes::Register<ContentSizeFitter>("ContentSizeFitter");
        ComponentTypes::Register<LayoutElement>("LayoutElement");
        ComponentTypes::Register<EventSystem>("EventSystem");
        ComponentTypes::Register<StandaloneInputModule>("StandaloneInputModule");
        ComponentTypes::Register<GraphicRaycaster>("GraphicRaycaster");
    });
}

namespace {
// Its initialiser registers the types during static initialisation. The order between source files
// is not fixed, so code in another file's static initialiser that needs these types should call
// RegisterUIComponentTypes itself.
const bool g_registered = [] {
    RegisterUIComponentTypes();
    return true;
}();
}  // namespace

}  // namespace engine
