#pragma once
// Local resources: asset files inside the application package, under dataPath()/Resources/,
// in the same file forms as bundle assets. A path names a file without its last extension
// ("UIPrefab/UI_Logo_Panel" is "Resources/UIPrefab/UI_Logo_Panel.prefab"); loads are cached.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/asset_bundle.h"

namespace engine {

class Resources {
public:
    // Nothing when no file matches (or the path is unsafe: absolute, "..", backslashes).
    static Object* Load(std::string_view path, const AssetType* type = nullptr);
    template <class T>
    static T* Load(std::string_view path) {
        return static_cast<T*>(Load(path, AssetType::Of<T>()));
    }
    // Every asset of the type in the files of the folder, in file name order.
    static std::vector<Object*> LoadAll(std::string_view folder, const AssetType* type = nullptr);
    // Completes in the next task phase.
    static std::shared_ptr<AssetBundleRequest> LoadAsync(std::string path, const AssetType* type = nullptr);
    // Forgets the cache (objects already handed out live on).
    static void ClearCache();
    // Completes in the next frame. The stand-in counts no users of an asset, so it frees
    // nothing: loaded assets stay as they are.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
};

}  // namespace engine
