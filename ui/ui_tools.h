#pragma once
// The toolbox of native UI code and the scripts for images and buttons: sprites by UI table and
// id through asynchronous bundle loads (only the latest request per image or button state is
// applied), grey images and buttons, child lookups, screen captures, and switching UI input and
// the whole UI. With it the small components that fill texts and images when they start.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "resources/language_service.h"
#include "ui/ui_manager.h"

namespace engine {
class Button;
class Camera;
class Image;
class Material;
class Sprite;
class Texture2D;
}  // namespace engine

class UITools : public engine::Behaviour {
public:
    struct ImageData {
        int32_t type = 0;  // a UIConfigTypeEnum value
        int32_t id = 0;
    };
    using Callback = std::function<void()>;

    // Set while a passed-through click is being delivered (EventPass), so receivers can tell it
    // from a direct one.
    static inline bool IsPassedEvent = false;

    // ---- sprites by table and id ----
    static void SetImageSpriteWithCallback(engine::Image* image, int32_t type, int32_t id, Callback callback);
    static void SetImageSprite(engine::Image* image, int32_t type, int32_t id, int32_t index = 0);
    static void SetImageSpriteGo(engine::GameObject* go, int32_t type, int32_t id, int32_t index, const std::string& subPath);
    static bool SetImageSprite(engine::Image* image, engine::Sprite* sprite);
    static void LoadSpriteAsync(int32_t type, int32_t id, std::function<void(engine::Sprite*)> callback, bool unload = true);
    // Where sprites come from: the bundle manager's sprite loading unless replaced.
    using SpriteLoader = std::function<void(int32_t type, int32_t id, std::function<void(engine::Sprite*)>, bool unload)>;
    static SpriteLoader& SpriteSource();
    static void SetButtonSpriteState(engine::GameObject* buttonObj, int32_t type, int32_t id, int32_t state);

    // ---- grey ----
    static bool SetGrayImageType(engine::Image* image, bool gray);
    static void SetGrayImageGo(engine::GameObject* go, bool gray, const std::string& subPath);
    static void SetButtonGray(engine::GameObject* buttonObj, bool gray);
    // "Material/DefaultGray" from the local resources, loaded on first need (again while missing).
    static engine::Material* GrayMaterial();

    // ---- children and components ----
    static engine::GameObject* GetObjByFindChild(engine::GameObject* node, const std::string& path);
    static engine::GameObject* GetObjByFindChild(engine::GameObject* node, const std::string& path, bool active);
    static engine::Component* GetComponentByFindChild(engine::GameObject* node, const std::string& path, const std::string& typeName);
    static engine::Component* GetComponentInChildren(engine::GameObject* go, const std::string& typeName);
    static void SetImagesColorInChildren(engine::GameObject* go, float r, float g, float b, float a);
    static void SetRectSize(engine::GameObject* go, float width, float height);

    // ---- screen and input ----
    // The file the captures are written to: in the persistent data folder, which is writable on
    // every platform (the application folder is read-only on phones).
    static std::string ScreenShotPath();
    static engine::Texture2D* CaptureScreen(const engine::Rect& rect);
    static engine::Texture2D* CaptureScreen(engine::Camera* camera, const engine::Rect& rect);
    static void SetEnableUIEvent(bool enable);
    static void HideAllUI(bool hide);

    // Pending requests, for tests.
    static size_t PendingImageCount() { return _imagesCache.size(); }
    static size_t PendingButtonCount() { return _btnsCache.size(); }

private:
    friend struct UIToolsState;
    static std::map<int, ImageData> _imagesCache;
    // Keyed on the pair: an id plus a state number would let button N state 1 meet N+1 state 0.
    static std::map<std::pair<int, int32_t>, ImageData> _btnsCache;
    static engine::Ref<engine::Material> m_kGrayMat;
};

// A button's normal and grey sprites, remembered by the first successful SetButtonGray.
class UIButtonHelper : public engine::Behaviour {
public:
    engine::Ref<engine::Sprite> normal;
    engine::Ref<engine::Sprite> gray;
};

// Fills its node's text from the text tables when it starts (ID below 0: none).
class LanguageText : public engine::Behaviour {
public:
    int32_t ID = -1;
    TextType Type = TextType::INTERFACE;
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// Gives its node's image the sprite of a UI table row when it starts (ImageId 0 or below: none).
class LanguageImage : public engine::Behaviour {
public:
    int32_t ImageId = 0;
    UIConfigTypeEnum CfgType = UIConfigTypeEnum::UIOther;
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// Authored data only: objects a template exports under names.
class UIExport : public engine::Behaviour {
public:
    struct ExportInfo {
        engine::Ref<engine::GameObject> obj;
        std::string name;
        std::string type;
    };
    std::vector<ExportInfo> exportGameobject;
    std::string exportPath;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override {
        for (auto& e : exportGameobject) map.Remap(e.obj);
    }
};
