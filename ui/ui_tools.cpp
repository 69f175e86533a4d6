/*
 * Finds sprites, nodes and components for UI code and applies changes to them. An image or button
 * request records its table and id in a static map, starts a load through LoadSpriteAsync, and
 * when the sprite arrives applies it only if the map still holds that same request. Greying works
 * by material for plain images and by swapping two remembered sprites for buttons. The maps, the
 * grey material and the replaceable sprite loader are shared by the whole process and dropped
 * together by one reset. The small components at the end read their fields from JSON, and the two
 * language ones use them in Start.
 */
#include "ui/ui_tools.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/debug_log.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "resources/asset_bundle_module.h"

std::map<int, UITools::ImageData> UITools::_imagesCache;
std::map<std::pair<int, int32_t>, UITools::ImageData> UITools::_btnsCache;
engine::Ref<engine::Material> UITools::m_kGrayMat;

// Declared outside the unnamed namespace because UITools befriends the global UIToolsState, which
// is what opens the private maps and material to it. Clearing the maps also cancels loads still
// under way: their callbacks find no entry and apply nothing. An empty loader sends later loads to
// the bundle module again.
struct UIToolsState {
    static void Forget() {
        UITools::_imagesCache.clear();
        UITools::_btnsCache.clear();
        UITools::m_kGrayMat = nullptr;
        UITools::IsPassedEvent = false;
        UITools::SpriteSource() = nullptr;
    }
};

namespace {

// Initialising this constant is what registers the reset; its value is not read.
[[maybe_unused]] const bool g_toolsReset = engine::World::AddProcessReset([] { UIToolsState::Forget(); });

// An empty path means the object itself; a path that matches no child gives null, which callers
// pass on as "no image".
engine::GameObject* AtSubPath(engine::GameObject* go, const std::string& subPath) {
    if (!go || subPath.empty()) return go;
    engine::Transform* child = go->transform()->Find(subPath);
    return child ? child->gameObject() : nullptr;
}

}  // namespace

// ---------------- sprites ----------------

void UITools::SetImageSpriteWithCallback(engine::Image* image, int32_t type, int32_t id, Callback callback) {
    // A missing image is logged and the callback is not called.
    if (!image) {
        DebugLog::LogE("ChangeImageSprite error: image is null");
        return;
    }
    int key = image->GetInstanceID();
    // Recorded before the load starts, so a loader that calls back at once finds its entry. A
    // newer request for the same image overwrites the older one.
    _imagesCache[key] = ImageData{type, id};
    engine::Ref<engine::Image> target(image);
    LoadSpriteAsync(type, id, [target, key, type, id, callback = std::move(callback)](engine::Sprite* sprite) {
        auto it = _imagesCache.find(key);
        // Only the latest request passes. Say an image asks for (1, 10) and then (1, 11): if 10
        // arrives first, the entry holds 11 and 10 is dropped; if 11 arrives first, it is applied
        // and erased, and 10 then finds no entry. The target is tested as well because the image
        // may be gone by the time the load ends.
        if (!target || !sprite || it == _imagesCache.end() || it->second.type != type || it->second.id != id) return;
        target->SetSprite(sprite);
        // Erased before the callback runs, because the callback may request another sprite for
        // this image, and erasing afterwards would remove that new entry.
        _imagesCache.erase(it);
        if (callback) callback();
    });
}

void UITools::SetImageSprite(engine::Image* image, int32_t type, int32_t id, int32_t) {
    SetImageSpriteWithCallback(image, type, id, nullptr);
}

void UITools::SetImageSpriteGo(engine::GameObject* go, int32_t type, int32_t id, int32_t, const std::string& subPath) {
    engine::GameObject* at = AtSubPath(go, subPath);
    SetImageSprite(at ? at->GetComponent<engine::Image>() : nullptr, type, id);
}

bool UITools::SetImageSprite(engine::Image* image, engine::Sprite* sprite) {
    if (!image) {
        DebugLog::LogE("ChangeImageSprite error: image is null");
        return false;
    }
    image->SetSprite(sprite);
    return true;
}

// The function-local static is built on the first call, so the loader can be installed from any
// initialiser. Assigning through the returned reference replaces the source; an empty function
// means the bundle module.
UITools::SpriteLoader& UITools::SpriteSource() {
    static SpriteLoader loader;
    return loader;
}

// With neither a loader nor a bundle module the callback is never called, so a request made
// through the maps stays pending.
void UITools::LoadSpriteAsync(int32_t type, int32_t id, std::function<void(engine::Sprite*)> callback, bool unload) {
    if (SpriteSource()) return SpriteSource()(type, id, std::move(callback), unload);
    if (AssetBundleModule* bundles = AssetBundleModule::GetInst()) bundles->LoadSprite(type, id, std::move(callback), unload);
}

void UITools::SetButtonSpriteState(engine::GameObject* buttonObj, int32_t type, int32_t id, int32_t state) {
    if (!buttonObj) {
        DebugLog::LogE("SetButtonSpriteState error: button gameobject is null");
        return;
    }
    auto* button = buttonObj->GetComponent<engine::Button>();
    // The sprites set here belong to the SpriteSwap transition, so a button with another
    // transition is refused before anything is recorded or loaded.
    if (!button || button->transition() != engine::Selectable::Transition::SpriteSwap) {
        DebugLog::LogE("SetButtonSpriteState error: button component is null or transition error");
        return;
    }
    // The state is part of the key, so loads for the pressed and the highlighted sprite of one
    // button run side by side, and only a newer request for the same state replaces an older one.
    std::pair<int, int32_t> key{button->GetInstanceID(), state};
    _btnsCache[key] = ImageData{type, id};
    engine::Ref<engine::Button> target(button);
    LoadSpriteAsync(type, id, [target, key, type, id, state](engine::Sprite* sprite) {
        auto it = _btnsCache.find(key);
        if (!sprite || it == _btnsCache.end() || it->second.type != type || it->second.id != id) return;
        // Unlike the image version, a button that is gone still has its entry erased below.
        if (target) {
            // Works on a copy of the whole sprite set and writes it back, so the sprites of the
            // other states are kept. A state outside 0 to 2 changes none of them.
            engine::SpriteState sprites = target->spriteState();
            switch (state) {
                case 2: sprites.disabledSprite = sprite; break;
                case 1: sprites.pressedSprite = sprite; break;
                case 0: sprites.highlightedSprite = sprite; break;
                default: break;
            }
            target->SetSpriteState(sprites);
        }
        _btnsCache.erase(it);
    });
}

// ---------------- grey ----------------

engine::Material* UITools::GrayMaterial() {
    if (!m_kGrayMat) m_kGrayMat = engine::Resources::Load<engine::Material>("Material/DefaultGray");
    return m_kGrayMat.get();
}

// The result tells whether the grey material was put on, not whether the call succeeded: removing
// grey returns false, as do a null image and a material that cannot be loaded.
bool UITools::SetGrayImageType(engine::Image* image, bool gray) {
    if (!image) return false;
    if (!gray) {
        image->SetMaterial(nullptr);
        return false;
    }
    engine::Material* mat = GrayMaterial();
    if (!mat) return false;
    image->SetMaterial(mat);
    return true;
}

void UITools::SetGrayImageGo(engine::GameObject* go, bool gray, const std::string& subPath) {
    if (!go) {
        engine::Log::Error("Go为空");
        return;
    }
    engine::GameObject* at = AtSubPath(go, subPath);
    SetGrayImageType(at ? at->GetComponent<engine::Image>() : nullptr, gray);
}

// The first successful call remembers the image's current sprite as normal and the button's
// disabled sprite as grey. Later calls only swap between these two and no longer read the image,
// which may be showing the grey sprite by then. The pair is read again if either one has become
// null.
void UITools::SetButtonGray(engine::GameObject* buttonObj, bool gray) {
    if (!buttonObj) return;
    auto* image = buttonObj->GetComponent<engine::Image>();
    auto* button = buttonObj->GetComponent<engine::Button>();
    if (!image || !button) return;
    auto* helper = buttonObj->GetComponent<UIButtonHelper>();
    if (!helper || !helper->normal || !helper->gray) {
        engine::Sprite* normal = image->sprite();
        engine::Sprite* disabled = button->spriteState().disabledSprite.get();
        if (!normal) {
            engine::Log::Error("Please Set Source Image for " + buttonObj->name());
            return;
        }
        if (!disabled) {
            engine::Log::Error("Please Set Disabled Sprite for " + buttonObj->name());
            return;
        }
        // Added only after both sprites are known, so a failed call leaves no half-filled helper
        // on the button.
        if (!helper) helper = buttonObj->AddComponent<UIButtonHelper>();
        helper->normal = normal;
        helper->gray = disabled;
    }
    image->SetSprite(gray ? helper->gray.get() : helper->normal.get());
}

// ---------------- children and components ----------------

engine::GameObject* UITools::GetObjByFindChild(engine::GameObject* node, const std::string& path) {
    // Without a node the path is looked up through the global search instead of below a parent.
    if (!node) return engine::GameObject::Find(path);
    engine::Transform* child = node->transform()->Find(path);
    return child ? child->gameObject() : nullptr;
}

engine::GameObject* UITools::GetObjByFindChild(engine::GameObject* node, const std::string& path, bool active) {
    engine::GameObject* go = GetObjByFindChild(node, path);
    if (go) go->SetActive(active);
    return go;
}

engine::Component* UITools::GetComponentByFindChild(engine::GameObject* node, const std::string& path, const std::string& typeName) {
    engine::GameObject* go = GetObjByFindChild(node, path);
    return go ? go->GetComponent(typeName) : nullptr;
}

// Searches depth first, the object itself before its children, and returns the first match. An
// inactive object ends the search of its whole branch, so a component below it is not found.
engine::Component* UITools::GetComponentInChildren(engine::GameObject* go, const std::string& typeName) {
    if (!go || !go->activeInHierarchy()) return nullptr;
    if (engine::Component* c = go->GetComponent(typeName)) return c;
    for (engine::Transform* child : go->transform()->children())
        if (engine::Component* c = GetComponentInChildren(child->gameObject(), typeName)) return c;
    return nullptr;
}

void UITools::SetImagesColorInChildren(engine::GameObject* go, float r, float g, float b, float a) {
    if (!go) return;
    for (engine::Image* image : go->GetComponentsInChildren<engine::Image>()) image->SetColor(engine::Color(r, g, b, a));
}

void UITools::SetRectSize(engine::GameObject* go, float width, float height) {
    // An object whose transform is not a RectTransform is left as it is.
    auto* rect = go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
    if (!rect) return;
    rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
    rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
}

// ---------------- screen and input ----------------

std::string UITools::ScreenShotPath() { return engine::Application::persistentDataPath() + "/ScreenShot.png"; }

namespace {

// The rectangle of the active target as an RGB texture, also written as the screenshot file.
engine::Texture2D* ReadAndSave(const engine::Rect& rect) {
    // Fractions of the size are cut off: a width of 100.9 gives 100 pixels.
    auto* tex = engine::New<engine::Texture2D>(int(rect.width), int(rect.height), engine::TextureFormat::RGB24, false);
    tex->ReadPixels(rect, 0, 0);
    tex->Apply();
    std::vector<uint8_t> png = tex->EncodeToPNG();
    // There is a single file, so each capture overwrites the one before.
    std::ofstream out(UITools::ScreenShotPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // One test after the write also covers a failed open, since the stream stays in its failed
    // state. The texture is returned in either case.
    if (!out) engine::Log::Error("CaptureScreen: cannot write " + UITools::ScreenShotPath());
    return tex;
}

}  // namespace

engine::Texture2D* UITools::CaptureScreen(const engine::Rect& rect) { return ReadAndSave(rect); }

engine::Texture2D* UITools::CaptureScreen(engine::Camera* camera, const engine::Rect& rect) {
    if (!camera) return nullptr;
    auto* rt = engine::New<engine::RenderTexture>(int(rect.width), int(rect.height), 0);
    camera->SetTargetTexture(rt);
    camera->Render();
    // ReadPixels takes its pixels from the active target, so the texture must be made active after
    // rendering and before ReadAndSave.
    engine::RenderTexture::SetActive(rt);
    engine::Texture2D* tex = ReadAndSave(rect);
    // The camera and the active target both let go of the render texture before it is destroyed;
    // otherwise they would refer to a dead one.
    camera->SetTargetTexture(nullptr);
    engine::RenderTexture::SetActive(nullptr);
    engine::DestroyImmediate(rt);
    return tex;
}

void UITools::SetEnableUIEvent(bool enable) {
    if (engine::EventSystem* system = UIManager::UIEventSystem()) system->SetEnabled(enable);
}

// Switches the UI camera and UI input together and leaves the panels' own active flags alone.
// Without a UI camera neither is changed, so input is not cut off while the UI stays visible.
void UITools::HideAllUI(bool hide) {
    auto* camera = dynamic_cast<engine::Camera*>(ClientFramework::Util::GetUICamera());
    if (!camera) return;
    camera->SetEnabled(!hide);
    SetEnableUIEvent(!hide);
}

// ---------------- components ----------------

void LanguageText::Start() {
    if (ID < 0) return;
    if (auto* text = GetComponent<engine::Text>()) text->SetText(LanguageService::Instance().GetFromFile(Type, ID));
}

void LanguageText::Deserialize(const nlohmann::json& fields) {
    // The current value serves as the default, so a field absent from the data keeps what the
    // member already holds. A field of the wrong JSON type makes value() throw.
    ID = fields.value("ID", ID);
    Type = TextType(fields.value("Type", int32_t(Type)));
}

void LanguageImage::Start() {
    if (ImageId <= 0) return;
    UITools::SetImageSprite(GetComponent<engine::Image>(), int32_t(CfgType), ImageId);
}

void LanguageImage::Deserialize(const nlohmann::json& fields) {
    ImageId = fields.value("ImageId", ImageId);
    CfgType = UIConfigTypeEnum(fields.value("CfgType", int32_t(CfgType)));
}

void UIExport::Deserialize(const nlohmann::json& fields) {
    exportPath = fields.value("exportPath", exportPath);
    auto it = fields.find("exportGameobject");
    // The path above is taken even when the list is missing or is not an array.
    if (it == fields.end() || !it->is_array()) return;
    for (const nlohmann::json& e : *it) {
        ExportInfo info;
        // The reference read here is the one RemapReferences later passes through the map.
        info.obj = engine::ReferenceField<engine::GameObject>(e, "obj");
        info.name = e.value("name", std::string());
        info.type = e.value("type", std::string());
        exportGameobject.push_back(std::move(info));
    }
}
