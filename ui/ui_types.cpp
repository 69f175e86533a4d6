#include "ui/ui_types.h"

#include <mutex>

#include "ui/ui_manager.h"

void RegisterUIFrameworkTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::ComponentTypes;
        ComponentTypes::Register<UIManager>("UIManager");
        ComponentTypes::Register<UpdateMatchWidthOrHeight>("UpdateMatchWidthOrHeight");
        ComponentTypes::Register<RectFixedScale>("RectFixedScale");
    });
}
