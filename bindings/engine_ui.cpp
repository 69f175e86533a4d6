// The canvas UI the scripts use: rect transforms and their utility, canvases, scalers and
// groups, graphics, images, texts, the controls with their events, scroll views, input fields,
// layout, and the event system.
#include <map>

#include "bindings/bindings.h"
#include "bindings/ui_event_proxy.h"
#include "engine/lua/binding.h"
#include "engine/lua/render_values.h"
#include "engine/render/camera.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Bindings {

namespace lua = engine::lua;
using namespace engine;

namespace {

void RegisterLayoutAndTransforms(lua_State* L) {
    lua::Class<RectTransform, Transform>(L, "RectTransform")
        .Property<&RectTransform::anchorMin, &RectTransform::SetAnchorMin>("anchorMin")
        .Property<&RectTransform::anchorMax, &RectTransform::SetAnchorMax>("anchorMax")
        .Property<&RectTransform::pivot, &RectTransform::SetPivot>("pivot")
        .Property<&RectTransform::sizeDelta, &RectTransform::SetSizeDelta>("sizeDelta")
        .Property<&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>("anchoredPosition")
        .Property<&RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D>("anchoredPosition3D")
        .Property<&RectTransform::offsetMin, &RectTransform::SetOffsetMin>("offsetMin")
        .Property<&RectTransform::offsetMax, &RectTransform::SetOffsetMax>("offsetMax")
        .Property<&RectTransform::rect>("rect")
        .Method("SetSizeWithCurrentAnchors", [](RectTransform& r, RectTransform::Axis axis, float size) { r.SetSizeWithCurrentAnchors(axis, size); })
        .Method("SetInsetAndSizeFromParentEdge",
                [](RectTransform& r, RectTransform::Edge edge, float inset, float size) { r.SetInsetAndSizeFromParentEdge(edge, inset, size); })
        .Method("GetWorldCorners", [](const RectTransform& r) {
            auto c = r.GetWorldCorners();
            return std::vector<glm::vec3>(c.begin(), c.end());
        })
        .Method("GetLocalCorners", [](const RectTransform& r) {
            auto c = r.GetLocalCorners();
            return std::vector<glm::vec3>(c.begin(), c.end());
        });
    lua::Enum<RectTransform::Axis>(L, "RectTransform.Axis", {{"Horizontal", RectTransform::Axis::Horizontal}, {"Vertical", RectTransform::Axis::Vertical}});
    lua::Enum<RectTransform::Edge>(L, "RectTransform.Edge",
                                   {{"Left", RectTransform::Edge::Left}, {"Right", RectTransform::Edge::Right},
                                    {"Top", RectTransform::Edge::Top}, {"Bottom", RectTransform::Edge::Bottom}});

    lua::Class<RectTransformUtility>(L, "RectTransformUtility")
        .Static("RectangleContainsScreenPoint",
                [](RectTransform* r, glm::vec2 p, Camera* cam) { return RectTransformUtility::RectangleContainsScreenPoint(r, p, cam); })
        // Returns whether the point lies on the rect's plane, and the point.
        .Static("ScreenPointToLocalPointInRectangle", [](RectTransform* r, glm::vec2 p, Camera* cam) {
            glm::vec2 local(0.0f);
            bool ok = RectTransformUtility::ScreenPointToLocalPointInRectangle(r, p, cam, local);
            return std::make_tuple(ok, local);
        })
        .Static("ScreenPointToWorldPointInRectangle", [](RectTransform* r, glm::vec2 p, Camera* cam) {
            glm::vec3 world(0.0f);
            bool ok = RectTransformUtility::ScreenPointToWorldPointInRectangle(r, p, cam, world);
            return std::make_tuple(ok, world);
        })
        .Static("WorldToScreenPoint", [](Camera* cam, glm::vec3 p) { return RectTransformUtility::WorldToScreenPoint(cam, p); })
        .Static("CalculateRelativeRectTransformBounds", [](Transform* root, Transform* child) {
            Bounds b = RectTransformUtility::CalculateRelativeRectTransformBounds(root, child ? child : root);
            return std::make_tuple(b.center, b.size());
        });

    lua::Class<LayoutRebuilder>(L, "LayoutRebuilder")
        .Static("ForceRebuildLayoutImmediate", [](RectTransform* r) { LayoutRebuilder::ForceRebuildLayoutImmediate(r); })
        .Static("MarkLayoutForRebuild", [](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); });
    lua::Class<LayoutUtility>(L, "LayoutUtility")
        .Static("GetPreferredWidth", [](RectTransform* r) { return LayoutUtility::GetPreferredWidth(r); })
        .Static("GetPreferredHeight", [](RectTransform* r) { return LayoutUtility::GetPreferredHeight(r); });
    lua::Class<LayoutElement, Behaviour>(L, "LayoutElement")
        .Property<&LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth>("preferredWidth")
        .Property<&LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight>("preferredHeight")
        .Property<&LayoutElement::minWidth, &LayoutElement::SetMinWidth>("minWidth")
        .Property<&LayoutElement::minHeight, &LayoutElement::SetMinHeight>("minHeight")
        .Property<&LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout>("ignoreLayout");
    lua::Class<GridLayoutGroup, Behaviour>(L, "GridLayoutGroup")
        .Property<&GridLayoutGroup::cellSize, &GridLayoutGroup::SetCellSize>("cellSize")
        .Property<&GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing>("spacing")
        .Property<&GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount>("constraintCount");
    lua::Class<HorizontalOrVerticalLayoutGroup, Behaviour>(L, "HorizontalOrVerticalLayoutGroup")
        .Property<&HorizontalOrVerticalLayoutGroup::spacing, &HorizontalOrVerticalLayoutGroup::SetSpacing>("spacing");
    lua::Class<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>(L, "HorizontalLayoutGroup");
    lua::Class<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>(L, "VerticalLayoutGroup");
}

void RegisterCanvases(lua_State* L) {
    lua::Enum<RenderMode>(L, "RenderMode",
                          {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                           {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                           {"WorldSpace", RenderMode::WorldSpace}});
    lua::Class<Canvas, Behaviour>(L, "Canvas")
        .Property<&Canvas::renderMode, &Canvas::SetRenderMode>("renderMode")
        .Property<&Canvas::worldCamera, &Canvas::SetWorldCamera>("worldCamera")
        .Property<&Canvas::planeDistance, &Canvas::SetPlaneDistance>("planeDistance")
        .Property<&Canvas::overrideSorting, &Canvas::SetOverrideSorting>("overrideSorting")
        .Property<&Canvas::sortingOrder, &Canvas::SetSortingOrder>("sortingOrder")
        .Property("sortingLayerName", [](const Canvas& c) { return c.sortingLayerName(); },
                  [](Canvas& c, std::string_view n) { c.SetSortingLayerName(n); })
        .Property<&Canvas::sortingLayerID, &Canvas::SetSortingLayerID>("sortingLayerID")
        .Property<&Canvas::scaleFactor, &Canvas::SetScaleFactor>("scaleFactor")
        .Property<&Canvas::pixelPerfect, &Canvas::SetPixelPerfect>("pixelPerfect")
        .Property<&Canvas::isRootCanvas>("isRootCanvas")
        .Property<&Canvas::rootCanvas>("rootCanvas")
        .Static("ForceUpdateCanvases", [] { Canvas::ForceUpdateCanvases(); });
    lua::Class<CanvasScaler, Behaviour>(L, "CanvasScaler")
        .Field<&CanvasScaler::referenceResolution>("referenceResolution")
        .Field<&CanvasScaler::matchWidthOrHeight>("matchWidthOrHeight")
        .Field<&CanvasScaler::referencePixelsPerUnit>("referencePixelsPerUnit")
        .Field<&CanvasScaler::scaleFactor>("scaleFactor");
    lua::Class<CanvasGroup, Behaviour>(L, "CanvasGroup")
        .Property<&CanvasGroup::alpha, &CanvasGroup::SetAlpha>("alpha")
        .Property<&CanvasGroup::interactable, &CanvasGroup::SetInteractable>("interactable")
        .Property<&CanvasGroup::blocksRaycasts, &CanvasGroup::SetBlocksRaycasts>("blocksRaycasts")
        .Property<&CanvasGroup::ignoreParentGroups, &CanvasGroup::SetIgnoreParentGroups>("ignoreParentGroups");
}

void RegisterGraphics(lua_State* L) {
    lua::Class<Graphic, Behaviour>(L, "Graphic")
        .Property("color", [](const Graphic& g) { return g.color(); }, [](Graphic& g, Color c) { g.SetColor(c); })
        .Property<&Graphic::raycastTarget, &Graphic::SetRaycastTarget>("raycastTarget")
        .Property<&Graphic::canvas>("canvas")
        .Property<&Graphic::rectTransform>("rectTransform")
        .Property<&Graphic::depth>("depth")
        .Method("SetNativeSize", [](Graphic& g) { g.SetNativeSize(); })
        .Method("SetAllDirty", [](Graphic& g) { g.SetAllDirty(); })
        .Method("SetVerticesDirty", [](Graphic& g) { g.SetVerticesDirty(); })
        .Method("CrossFadeAlpha", [](Graphic& g, float a, float d, bool ignore) { g.CrossFadeAlpha(a, d, ignore); })
        .Method("CrossFadeColor", [](Graphic& g, Color c, float d, bool ignore, bool useAlpha) { g.CrossFadeColor(c, d, ignore, useAlpha); });
    lua::Class<MaskableGraphic, Graphic>(L, "MaskableGraphic")
        .Property<&MaskableGraphic::maskable, &MaskableGraphic::SetMaskable>("maskable");
    lua::Enum<Image::Type>(L, "Image.Type",
                           {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Tiled", Image::Type::Tiled}, {"Filled", Image::Type::Filled}});
    lua::Enum<Image::FillMethod>(L, "Image.FillMethod",
                                 {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical},
                                  {"Radial90", Image::FillMethod::Radial90}, {"Radial180", Image::FillMethod::Radial180},
                                  {"Radial360", Image::FillMethod::Radial360}});
    lua::Class<Image, MaskableGraphic>(L, "Image")
        .Property<&Image::sprite, &Image::SetSprite>("sprite")
        .Property<&Image::overrideSprite, &Image::SetOverrideSprite>("overrideSprite")
        .Property<&Image::type, &Image::SetType>("type")
        .Property<&Image::fillMethod, &Image::SetFillMethod>("fillMethod")
        .Property<&Image::fillOrigin, &Image::SetFillOrigin>("fillOrigin")
        .Property<&Image::fillAmount, &Image::SetFillAmount>("fillAmount")
        .Property<&Image::fillClockwise, &Image::SetFillClockwise>("fillClockwise")
        .Property<&Image::preserveAspect, &Image::SetPreserveAspect>("preserveAspect")
        .Property<&Image::preferredWidth>("preferredWidth")
        .Property<&Image::preferredHeight>("preferredHeight");
    lua::Class<RawImage, MaskableGraphic>(L, "RawImage")
        .Property<&RawImage::texture, &RawImage::SetTexture>("texture")
        .Property<&RawImage::uvRect, &RawImage::SetUVRect>("uvRect");
    lua::Class<Text, MaskableGraphic>(L, "Text")
        .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Property<&Text::fontSize, &Text::SetFontSize>("fontSize")
        .Property<&Text::lineSpacing, &Text::SetLineSpacing>("lineSpacing")
        .Property<&Text::supportRichText, &Text::SetSupportRichText>("supportRichText")
        .Property<&Text::alignment, &Text::SetAlignment>("alignment")
        .Property<&Text::resizeTextForBestFit, &Text::SetResizeTextForBestFit>("resizeTextForBestFit")
        .Property<&Text::preferredWidth>("preferredWidth")
        .Property<&Text::preferredHeight>("preferredHeight");
    lua::Class<Shadow, Behaviour>(L, "Shadow").Field<&Shadow::effectDistance>("effectDistance");
    lua::Class<Outline, Shadow>(L, "Outline");
}

void RegisterEvents(lua_State* L) {
    lua::Class<UIEventProxy, Object>(L, "UIEvent")
        .Method("AddListener", [](UIEventProxy& p, lua::LuaFunction fn) -> uint64_t {
            Component* c = p.owner.get();
            return c && fn ? p.add(*c, std::move(fn)) : 0;
        })
        .Method("RemoveListener", [](UIEventProxy& p, uint64_t id) {
            if (Component* c = p.owner.get()) p.remove(*c, id);
        })
        .Method("RemoveAllListeners", [](UIEventProxy& p) {
            if (Component* c = p.owner.get()) p.removeAll(*c);
        })
        .Method("GetPersistentEventCount", [](UIEventProxy& p) {
            Component* c = p.owner.get();
            return c ? p.count(*c) : 0;
        })
        .Method("Invoke", [](UIEventProxy& p) {
            if (!p.invoke) throw std::invalid_argument("UIEvent.Invoke: only an event without arguments is raised from the scripts");
            if (Component* c = p.owner.get()) p.invoke(*c);
        });

    lua::Class<Selectable, Behaviour>(L, "Selectable")
        .Property<&Selectable::interactable, &Selectable::SetInteractable>("interactable")
        .Property<&Selectable::targetGraphic, &Selectable::SetTargetGraphic>("targetGraphic")
        .Property<&Selectable::image>("image")
        .Method<&Selectable::Select>("Select");
    lua::Class<Button, Selectable>(L, "Button").Property("onClick", [](Button& b) { return ProxyFor(b, &Button::onClick, "onClick"); });
    lua::Class<Toggle, Selectable>(L, "Toggle")
        .Property<&Toggle::isOn, &Toggle::SetIsOn>("isOn")
        .Property<&Toggle::group, &Toggle::SetGroup>("group")
        .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
        .Property("onValueChanged", [](Toggle& t) { return ProxyFor(t, &Toggle::onValueChanged, "onValueChanged"); });
    lua::Class<ToggleGroup, Behaviour>(L, "ToggleGroup")
        .Field<&ToggleGroup::allowSwitchOff>("allowSwitchOff")
        .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    lua::Class<Slider, Selectable>(L, "Slider")
        .Property<&Slider::value, &Slider::SetValue>("value")
        .Property<&Slider::minValue, &Slider::SetMinValue>("minValue")
        .Property<&Slider::maxValue, &Slider::SetMaxValue>("maxValue")
        .Property<&Slider::wholeNumbers, &Slider::SetWholeNumbers>("wholeNumbers")
        .Property<&Slider::normalizedValue, &Slider::SetNormalizedValue>("normalizedValue")
        .Property("onValueChanged", [](Slider& s) { return ProxyFor(s, &Slider::onValueChanged, "onValueChanged"); });
    lua::Class<Scrollbar, Selectable>(L, "Scrollbar")
        .Property<&Scrollbar::value, &Scrollbar::SetValue>("value")
        .Property<&Scrollbar::size, &Scrollbar::SetSize>("size")
        .Property<&Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps>("numberOfSteps")
        .Property("onValueChanged", [](Scrollbar& s) { return ProxyFor(s, &Scrollbar::onValueChanged, "onValueChanged"); });
    lua::Class<ScrollRect, Behaviour>(L, "ScrollRect")
        .Property<&ScrollRect::content, &ScrollRect::SetContent>("content")
        .Property<&ScrollRect::viewport, &ScrollRect::SetViewport>("viewport")
        .Field<&ScrollRect::horizontal>("horizontal")
        .Field<&ScrollRect::vertical>("vertical")
        .Field<&ScrollRect::inertia>("inertia")
        .Field<&ScrollRect::elasticity>("elasticity")
        .Field<&ScrollRect::decelerationRate>("decelerationRate")
        .Property<&ScrollRect::velocity, &ScrollRect::SetVelocity>("velocity")
        .Property<&ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition>("normalizedPosition")
        .Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>("horizontalNormalizedPosition")
        .Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>("verticalNormalizedPosition")
        .Property<&ScrollRect::horizontalScrollbar>("horizontalScrollbar")
        .Property<&ScrollRect::verticalScrollbar>("verticalScrollbar")
        .Method<&ScrollRect::StopMovement>("StopMovement")
        .Property("onValueChanged", [](ScrollRect& s) { return ProxyFor(s, &ScrollRect::onValueChanged, "onValueChanged"); });
    lua::Class<InputField, Selectable>(L, "InputField")
        .Property("text", [](const InputField& f) { return f.text(); }, [](InputField& f, std::string_view t) { f.SetText(t); })
        .Property<&InputField::characterLimit, &InputField::SetCharacterLimit>("characterLimit")
        .Property<&InputField::caretPosition, &InputField::SetCaretPosition>("caretPosition")
        .Property<&InputField::selectionAnchorPosition, &InputField::SetSelectionAnchorPosition>("selectionAnchorPosition")
        .Property<&InputField::selectionFocusPosition, &InputField::SetSelectionFocusPosition>("selectionFocusPosition")
        .Property<&InputField::isFocused>("isFocused")
        .Property<&InputField::textComponent>("textComponent")
        .Method<&InputField::ActivateInputField>("ActivateInputField")
        .Method<&InputField::DeactivateInputField>("DeactivateInputField")
        .Property("onValueChanged", [](InputField& f) { return ProxyFor(f, &InputField::onValueChanged, "onValueChanged"); })
        .Property("onEndEdit", [](InputField& f) { return ProxyFor(f, &InputField::onEndEdit, "onEndEdit"); });

    lua::Class<Dropdown, Selectable>(L, "Dropdown")
        .Property<&Dropdown::value, &Dropdown::SetValue>("value")
        .Method<&Dropdown::SetValueWithoutNotify>("SetValueWithoutNotify")
        .Method<&Dropdown::RefreshShownValue>("RefreshShownValue")
        .Method<&Dropdown::ClearOptions>("ClearOptions")
        .Method("AddOptions", [](Dropdown& d, std::vector<std::string> texts) { d.AddOptions(texts); })
        .Method("GetOptionCount", [](const Dropdown& d) { return int(d.options().size()); })
        .Method("GetOptionText", [](const Dropdown& d, int i) {
            return i >= 0 && i < int(d.options().size()) ? d.options()[size_t(i)].text : std::string();
        })
        .Method<&Dropdown::Show>("Show")
        .Method<&Dropdown::Hide>("Hide")
        .Property<&Dropdown::captionText>("captionText")
        .Property("onValueChanged", [](Dropdown& d) { return ProxyFor(d, &Dropdown::onValueChanged, "onValueChanged"); });

    lua::Class<EventSystem, Behaviour>(L, "EventSystem")
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Property<&EventSystem::currentSelectedGameObject>("currentSelectedGameObject")
        .Property<&EventSystem::pixelDragThreshold, &EventSystem::SetPixelDragThreshold>("pixelDragThreshold")
        .Method("SetSelectedGameObject", [](EventSystem& es, GameObject* go) { es.SetSelectedGameObject(go); })
        .Overload(
            "IsPointerOverGameObject", [](const EventSystem& es) { return es.IsPointerOverGameObject(); },
            [](const EventSystem& es, int id) { return es.IsPointerOverGameObject(id); });
}

}  // namespace

void RegisterEngineUI(lua_State* L) {
    RegisterLayoutAndTransforms(L);
    RegisterCanvases(L);
    RegisterGraphics(L);
    RegisterEvents(L);
}

}  // namespace Bindings
