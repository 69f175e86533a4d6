// The resources folder's script-facing classes: the resource manager, the pool component and
// its root types, the text tables and the script download manager.
#include <string>
#include <utility>
#include <vector>

#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "resources/download_manager.h"
#include "resources/language_service.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"

namespace Bindings {

namespace lua = engine::lua;
using ClientFramework::DownloadManager;
using ClientFramework::ResourceManager;
using GameBase::PoolCtrl;

namespace {

// The entries of the table at idx as (key read as text, value), in the order Lua yields them.
template <class F>
void ForEachEntry(lua_State* L, int idx, F&& visit) {
    // Anything that is not a table counts as an empty one: visit is not called and no error is
    // raised. idx must be an absolute position such as 2, because the pushes below would shift
    // what a negative index means.
    if (!lua_istable(L, idx)) return;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        lua_pushvalue(L, -2);  // a copy: lua_tostring must not change the key lua_next reads
        size_t len = 0;
        // A number key is turned into text, so the entry in {"Orc"} arrives with the name "1". A
        // key that is neither string nor number gives null here and arrives with an empty name.
        const char* key = lua_tolstring(L, -1, &len);
        std::string name = key ? std::string(key, len) : std::string();
        lua_pop(L, 1);
        // The value is on top of the stack when visit runs, with the original key right below it.
        // visit must leave the stack at the same height, because the pop after it has to remove
        // the value and leave the key for the next lua_next.
        visit(name, L, lua_gettop(L));
        lua_pop(L, 1);
    }
}

// PreloadPrefabListAsync (self, {name = PoolRootType, ...}, callback)
int PreloadPrefabListAsync(lua_State* L) {
    return lua::Guard(L, [L] {
        ResourceManager& self = lua::Stack<ResourceManager>::Get(L, 1);
        auto callback = lua::Stack<ResourceManager::CallBack>::Get(L, 3);
        // The whole table is converted before the native call, so one bad entry stops the request
        // before anything is preloaded. If argument 2 is not a table, the list stays empty and the
        // native call is still made.
        std::vector<std::pair<std::string, PoolRootType>> list;
        ForEachEntry(L, 2, [&](const std::string& name, lua_State* S, int value) {
            try {
                list.emplace_back(name, lua::Stack<PoolRootType>::Get(S, value));
            } catch (const lua::BindingError&) {
                // The conversion error knows nothing of the table entry, so it is replaced by one
                // that names it. For {Orc = "x"} the message starts with "bad root type of Orc: "
                // and ends with the value as text.
                throw lua::BindingError("bad root type of " + name + ": " + lua::ValueText(S, value));
            }
        });
        self.PreloadPrefabListAsync(list, callback);
        return 0;
    });
}

// ClearPoolByList (self, {name = anything, ...})
int ClearPoolByList(lua_State* L) {
    return lua::Guard(L, [L] {
        ResourceManager& self = lua::Stack<ResourceManager>::Get(L, 1);
        std::vector<std::string> names;
        // Only the keys count: {Orc = true, Elf = false} clears both Orc and Elf. The names come
        // in the order of lua_next, which Lua leaves unspecified, so nothing may depend on which
        // is cleared first.
        ForEachEntry(L, 2, [&](const std::string& name, lua_State*, int) { names.push_back(name); });
        self.ClearPoolByList(names);
        return 0;
    });
}

// GetFromFileWithParam (self, type, id, {args...})
int GetFromFileWithParam(lua_State* L) {
    return lua::Guard(L, [L] {
        LanguageService& self = lua::Stack<LanguageService>::Get(L, 1);
        TextType type = lua::Stack<TextType>::Get(L, 2);
        int32_t id = lua::Stack<int32_t>::Get(L, 3);
        // texts owns the characters that the text entries of args point into, so it has to live
        // until the native call below has returned.
        std::vector<std::string> texts;
        std::vector<engine::text::FormatArg> args;
        if (lua_istable(L, 4)) {
            size_t n = lua_objlen(L, 4);
            // Each pass adds at most one text, so reserving n slots means texts does not
            // reallocate during the loop. Without this a growing vector would move its strings,
            // and the views already stored in args would dangle.
            texts.reserve(n);
            for (size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, 4, int(i));
                // Numbers stay numbers for the formatter and every other value becomes text. For
                // {3, "Orc"} args ends as the number 3 followed by a view of "Orc", while texts
                // holds just "Orc". The script's order is kept because both branches append to
                // args.
                if (std::optional<engine::text::FormatArg> number = lua::NumberFormatArg(L, -1)) {
                    args.push_back(*number);
                } else {
                    texts.push_back(lua::ValueText(L, -1));
                    args.emplace_back(std::string_view(texts.back()));
                }
                lua_pop(L, 1);
            }
        }
        // When argument 4 is not a table the span is empty, and the text is still looked up by
        // type and id.
        lua::Stack<std::string>::Push(
            L, self.GetFromFileWithParam(type, id, std::span<const engine::text::FormatArg>(args.data(), args.size())));
        return 1;
    });
}

// LoadFile (path, extension): the bytes, or a script error when the file is missing.
std::vector<uint8_t> LoadFile(const std::string& path, const std::string& extension) {
    auto bytes = ResourceManager::LoadFile(path, extension);
    // The test is on the result itself and not on its size. The two parts are joined without a
    // separator, so the extension has to bring its own dot: "ui/main" and ".lua" are reported as
    // ui/main.lua.
    if (!bytes) throw std::runtime_error("file not found: " + path + extension);
    return *bytes;
}

}  // namespace

void RegisterResources(lua_State* L) {
    lua::Enum<PoolRootType>(L, "PoolRootType",
                            {{"ACTOR", PoolRootType::ACTOR}, {"SKILL", PoolRootType::SKILL}, {"OTHER", PoolRootType::OTHER}});
    // The number is cast as it stands, without a lookup among the names registered above.
    lua::Function(L, "PoolRootType.IntToEnum", [](int32_t v) { return PoolRootType(v); });

    // Release has two forms, told apart by whether a delay is passed. SetReleaseFunc takes its
    // function by value and moves it into the component.
    lua::Class<PoolCtrl, engine::Behaviour>(L, "GameBase.PoolCtrl")
        .Method("SetReleaseFunc", [](PoolCtrl& c, GameBase::ReleaseFunc f) { c.SetReleaseFunc(std::move(f)); })
        .Method<&PoolCtrl::IsInitialized>("IsInitialized")
        .Method("Initialize", [](PoolCtrl& c, bool allowPause) { c.Initialize(allowPause); })
        .Overload(
            "Release", [](PoolCtrl& c) { c.Release(); }, [](PoolCtrl& c, float delay) { c.Release(delay); });

    // Raw entries get the bare lua_State and read their own arguments, with self at index 1. The
    // two list functions need this because they walk a script table keyed by name, while the other
    // entries are bound from typed signatures.
    lua::Class<ResourceManager, engine::Behaviour>(L, "ClientFramework.ResourceManager")
        .Static<&ResourceManager::CloseCallBack>("CloseCallBack")
        .Static<&ResourceManager::LoadPrefabAsync>("LoadPrefabAsync")
        .Static<&ResourceManager::LoadPrefabSync>("LoadPrefabSync")
        .StaticOverload(
            "LoadPrefabAsyncAndCreatePool",
            [](const std::string& name, ResourceManager::CallBack cb, PoolRootType type, bool cache) {
                // The script passes either all four arguments or just the name and callback. The
                // short form below leaves the root type and the cache flag to the native
                // function's own defaults, so changing those defaults also changes what scripts
                // get.
                return ResourceManager::LoadPrefabAsyncAndCreatePool(name, std::move(cb), type, cache);
            },
            [](const std::string& name, ResourceManager::CallBack cb) { return ResourceManager::LoadPrefabAsyncAndCreatePool(name, std::move(cb)); })
        .Static<&ResourceManager::LoadPrefabSyncAndCreateActorCtrl>("LoadPrefabSyncAndCreateActorCtrl")
        .Static<&ResourceManager::LoadPrefabAsyncAndCreateActorCtrl>("LoadPrefabAsyncAndCreateActorCtrl")
        .Raw("PreloadPrefabListAsync", &PreloadPrefabListAsync)
        .Raw("ClearPoolByList", &ClearPoolByList)
        .Method<&ResourceManager::Print>("Print")
        .Static<&ResourceManager::ReleaseResource>("ReleaseResource")
        .Static<&ResourceManager::PreloadLog>("PreloadLog")
        .Static<&ResourceManager::LoadPrefabFromResource>("LoadPrefabFromResource")
        .Static<&ResourceManager::LoadMultiVersionConfig>("LoadMultiVersionConfig")
        .Static<&ResourceManager::LoadMultiVersionConfigBytes>("LoadMultiVersionConfigBytes")
        .Static<&ResourceManager::LoadMultiLngConfig>("LoadMultiLngConfig")
        .Static<&ResourceManager::LoadMultiLngConfigBytes>("LoadMultiLngConfigBytes")
        .Static<&ResourceManager::LoadConfig>("LoadConfig")
        .Static<&ResourceManager::LoadConfigFile>("LoadConfigFile")
        .Static<&ResourceManager::LoadLuaFile>("LoadLuaFile")
        .Static<&LoadFile>("LoadFile")
        .Static<&ResourceManager::GetConfigFileMD5>("GetConfigFileMD5")
        .Static<&ResourceManager::GetConfigVariantName>("GetConfigVariantName")
        .Static<&ResourceManager::GetResourceSaveVersion>("GetResourceSaveVersion")
        .Static<&ResourceManager::GetResourceSaveLastVersion>("GetResourceSaveLastVersion")
        .Static("CheckAndListenLoadFinish", [](std::function<void()> cb) { return ResourceManager::CheckAndListenLoadFinish(std::move(cb)); });

    lua::Enum<TextType>(L, "TextType",
                        {{"INTERFACE", TextType::INTERFACE}, {"HINT", TextType::HINT},         {"DESC", TextType::DESC},
                         {"BATTLE", TextType::BATTLE},       {"DIALOGUE", TextType::DIALOGUE}, {"TASK", TextType::TASK},
                         {"ARENA", TextType::ARENA},         {"NPC", TextType::NPC},           {"ZORBEGG", TextType::ZORBEGG},
                         {"ITEM", TextType::ITEM},           {"UNIT", TextType::UNIT},         {"SKILL", TextType::SKILL},
                         {"ACTIVITY", TextType::ACTIVITY},   {"NAME", TextType::NAME}});
    // Instance hands out the address of the one service object, and the other calls apart from
    // Languages and Default work on it. Assigning Language runs SetLanguage rather than writing a
    // field. GetFromFile picks its form by whether a fallback text is passed.
    lua::Class<LanguageService>(L, "LanguageService")
        .StaticProperty("Instance", [] { return &LanguageService::Instance(); })
        .Overload(
            "GetFromFile", [](LanguageService& s, TextType type, int32_t id) { return s.GetFromFile(type, id); },
            [](LanguageService& s, TextType type, int32_t id, const std::string& def) { return s.GetFromFile(type, id, def); })
        .Raw("GetFromFileWithParam", &GetFromFileWithParam)
        .Method<&LanguageService::Clear>("Clear")
        .Property(
            "Language", [](const LanguageService& s) { return s.Language(); },
            [](LanguageService& s, const std::string& language) { s.SetLanguage(language); })
        .StaticVar<&LanguageService::Languages>("Languages")
        .StaticProperty("Default", [] { return LanguageService::Default; });

    // HttpDownload needs all four arguments, the hint id included, since none of them is optional
    // here. Its native result goes back to the script.
    lua::Class<DownloadManager, Manager>(L, "ClientFramework.DownloadManager")
        .Method("HttpDownload",
                [](DownloadManager& m, const std::string& address, const std::string& path, DownloadManager::TextCallBack cb,
                   int32_t hintId) { return m.HttpDownload(address, path, std::move(cb), hintId); })
        .Method<&DownloadManager::CloseCallBack>("CloseCallBack");
}

}  // namespace Bindings
