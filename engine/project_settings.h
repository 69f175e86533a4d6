#pragma once
// The project's names, as a game project carries them into its player: the user layers (8 to
// 31), the tags and the sorting layers in draw order. The package holds them in
// "Resources/ProjectSettings.json":
//
//   {"layers": {"8": "Bubble3DUI", "9": "Character"},
//    "tags": ["GUIRoot", "GuiCamera"],
//    "sortingLayers": ["Default", "Panel", "Top"]}
//
// Every key is optional. Layers 0 to 7 and the tags "Untagged", "Respawn", "Finish",
// "EditorOnly", "MainCamera", "Player" and "GameController" are the engine's own; the sorting
// layer "Default" always exists and comes first unless the list places it. Every world starts
// with the settings in use when it is made.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ProjectSettings {
    static constexpr const char* kFileName = "ProjectSettings.json";
    static constexpr int kFirstUserLayer = 8;

    struct SortingLayerDef {
        int id;  // "Default" is 0, the others 1, 2, ... in the order the file lists them
        std::string name;
    };
    std::array<std::string, 32> layers;         // by number; empty: unnamed
    std::vector<std::string> tags;              // the built-in ones first
    std::vector<SortingLayerDef> sortingLayers;  // in draw order

    // The engine's own names only.
    static ProjectSettings BuiltIn();
    // The settings a file's text gives, or none with `error` saying what is wrong with it.
    static std::optional<ProjectSettings> Parse(std::string_view text, std::string& error);
    // The settings of a file, or none with `error` naming the file and what is wrong.
    static std::optional<ProjectSettings> Load(const std::string& path, std::string& error);
    // The package's file under the data path. Missing: the built-in names, with a warning in the
    // log. Refused: none, and `error` is one line naming the file and what is wrong.
    static std::optional<ProjectSettings> LoadPackage(std::string& error);

    // The settings worlds made from now on start with (the built-in names until set).
    static void Use(ProjectSettings settings);
    static const ProjectSettings& InUse();

    bool HasTag(std::string_view tag) const;
};

}  // namespace engine
