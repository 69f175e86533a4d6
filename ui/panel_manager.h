#pragma once
// Panels opened and closed by load path under "GUIRoot"; registered as "PanelManager" at
// start-up. A path is opened once: the template (from the local resources, or from its bundle
// through the resource manager) is instantiated, named after the path's last part, put under
// "GUIRoot" on the layer "UI", given a view behaviour so it talks to the Lua table of its name,
// confined to a centred 1500-unit strip on screens wider than 2:1, and handed to the opener.
// Closing forgets the panel, gives its bundle back unless it was local, and destroys it.
//
// All state is process-wide: every PanelManager component behaves alike.
#include <functional>
#include <map>
#include <string>

#include "core/base.h"
#include "engine/lua/refs.h"

namespace engine {
class Camera;
}

// Lets a panel's child escape the wide-screen strip to the screen edges.
enum class AllScreenAlignment : int32_t { NONE = 0, LEFT = 1, RIGHT = 2, LEFT_AND_RIGHT = 3 };

class AutoAdjustAllScreen : public engine::Behaviour {
public:
    AllScreenAlignment Align = AllScreenAlignment::NONE;
    void Deserialize(const nlohmann::json& fields) override;
};

namespace ClientFramework {

class PanelManager : public Manager {
public:
    using PanelCallback = std::function<void(engine::GameObject*)>;

    // On first use the component goes on the given root, else on a new "_PanelManager" object,
    // kept across scene loads; a missing "GUIRoot" is logged.
    static PanelManager* GetInst(engine::GameObject* root = nullptr);
    // "GUIRoot" (the UI root made first); looked up again while there is none.
    static engine::GameObject* Parent();
    static engine::Camera* UICamera();

    // The native form: from the local resources when fromLocal, else from the bundle.
    static void CreatePanel(const std::string& path, PanelCallback callback, bool fromLocal);
    // The script form: always from the bundle; the panel gets its own canvas with overriding
    // sorting and a raycaster, then fn (self, panel) is called.
    static void CreatePanel(const std::string& path, const engine::lua::LuaFunction& fn, const engine::lua::LuaTable& self);
    static void ClosePanelUI(engine::GameObject* panel, bool local = false);
    // Destroys every registered panel and forgets them all; gives no bundle back.
    static void Clear();

    // The two steps CreatePanel chains.
    static void LoadPrefab(const std::string& path, PanelCallback callback, bool local);
    static void InstantiateObject(engine::GameObject* prefab, const std::string& path, const PanelCallback& callback, bool local);

    // The registered panel of a path (absent once destroyed), and the number registered.
    static engine::GameObject* FindPanel(const std::string& path);
    static size_t PanelCount();
    // The space left on each side of the 1500-unit strip for a screen, in canvas units (0 for a
    // screen up to 2:1).
    static float WideScreenInset(int width, int height);

    // The end of a run of the engine: every map forgotten.
    static void ResetAll();

private:
    static engine::GameObject* MakePanel(engine::GameObject* prefab, const std::string& path);
    static void FitWideScreen(engine::GameObject* panel);
};

}  // namespace ClientFramework
