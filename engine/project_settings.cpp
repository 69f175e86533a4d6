/*
 * Turns the text of a project's settings file into layer, tag and sorting layer names, and keeps
 * the one set that is in use. LoadPackage picks the file and hands it to Load, which reads it
 * whole and passes the text to Parse. Parse starts from BuiltIn and lets ReadLayers and ReadNames
 * add to that copy. The first problem ends the work with no settings and a message in `error`, to
 * which Load adds the path. Loading does not put anything in use: that takes a separate call to
 * Use.
 */
#include "engine/project_settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/path.h"

namespace engine {

namespace {

// ReadNames tells a built-in tag from a repeated one by its index, so these must stay at the front
// of `tags`.
constexpr const char* kBuiltInTags[] = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The pointer leads into `v` itself, so it is good only while that JSON value lives unchanged.
// Null stands for both a value that is not a text and an empty text.
const std::string* NameOf(const nlohmann::ordered_json& v) {
    return v.is_string() && !v.get_ref<const std::string&>().empty() ? &v.get_ref<const std::string&>() : nullptr;
}

// The layer number of a key of "layers": a decimal integer and nothing else.
std::optional<long> LayerNumber(const std::string& key) {
    long n = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    // Comparing `end` refuses trailing characters such as "8a", which from_chars alone would read
    // as 8. A minus sign is accepted, so "-1" gets through to the range check in ReadLayers; a
    // number too big for long gives none.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return n;
}

// Expects `out` to hold the built-in layers already, since the checks for taken slots and names
// look there. On failure the entries before the bad one stay written, so the caller has to drop
// `out`.
bool ReadLayers(const nlohmann::ordered_json& layers, ProjectSettings& out, std::string& error) {
    if (!layers.is_object()) {
        error = "\"layers\" is not an object of layer numbers and names";
        return false;
    }
    for (const auto& [key, value] : layers.items()) {
        std::optional<long> n = LayerNumber(key);
        if (!n) {
            error = "the layer number " + Quoted(key) + " is not a number";
            return false;
        }
        if (*n < 0 || *n > 31) {
            error = "layer " + key + " is outside 0 to 31";
            return false;
        }
        if (*n < ProjectSettings::kFirstUserLayer) {
            // Layers 3, 6 and 7 are reserved but have no name, so for them the message leaves out
            // the bracketed part.
            std::string builtIn = out.layers[size_t(*n)];
            error = "layer " + std::to_string(*n) + (builtIn.empty() ? "" : " (" + Quoted(builtIn) + ")") +
                    " is built in; user layers are 8 to 31";
            return false;
        }
        const std::string* name = NameOf(value);
        if (!name) {
            error = "layer " + std::to_string(*n) + " has no name (a text that is not empty)";
            return false;
        }
        std::string& slot = out.layers[size_t(*n)];
        // Keys that differ as text can mean the same layer: "8" and "08" both give 8, and the
        // second one stops here.
        if (!slot.empty()) {
            error = "layer " + std::to_string(*n) + " is given twice";
            return false;
        }
        // The search covers the built-in names too: "8": "Water" is refused as given for layers 4
        // and 8. Unnamed slots cannot match, because NameOf has already turned away the empty
        // name.
        if (auto same = std::find(out.layers.begin(), out.layers.end(), *name); same != out.layers.end()) {
            error = "the layer name " + Quoted(*name) + " is given twice (layers " + std::to_string(same - out.layers.begin()) +
                    " and " + std::to_string(*n) + ")";
            return false;
        }
        slot = *name;
    }
    return true;
}

// A list of names without repeats, appended to `names` (whose entries count as given).
bool ReadNames(const nlohmann::ordered_json& list, const char* key, const char* what, std::vector<std::string>& names,
               size_t builtIn, std::string& error) {
    if (!list.is_array()) {
        error = Quoted(key) + " is not a list of names";
        return false;
    }
    for (const auto& value : list) {
        const std::string* name = NameOf(value);
        if (!name) {
            error = Quoted(key) + " holds " + value.dump() + ", which is no name (a text that is not empty)";
            return false;
        }
        // The position of the match picks the wording. With 7 built-in tags, a match at index 4
        // "is built in" and one at index 7 or later "is given twice".
        if (auto same = std::find(names.begin(), names.end(), *name); same != names.end()) {
            error = std::string(what) + " " + Quoted(*name) + (size_t(same - names.begin()) < builtIn ? " is built in" : " is given twice");
            return false;
        }
        names.push_back(*name);
    }
    return true;
}

}  // namespace

ProjectSettings ProjectSettings::BuiltIn() {
    ProjectSettings s;
    s.layers[0] = "Default";
    s.layers[1] = "TransparentFX";
    s.layers[2] = "Ignore Raycast";
    s.layers[4] = "Water";
    s.layers[5] = "UI";
    s.tags.assign(std::begin(kBuiltInTags), std::end(kBuiltInTags));
    s.sortingLayers = {{0, "Default"}};
    return s;
}

std::optional<ProjectSettings> ProjectSettings::Parse(std::string_view text, std::string& error) {
    nlohmann::ordered_json doc;  // in file order, so a repeat is named after what it repeats
    try {
        doc = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::ordered_json::parse_error& e) {
        std::string what = e.what();
        // The library's message opens with a bracketed exception id; only the text after "] " is
        // kept. The min keeps substr from starting past the end, which would throw.
        error = "not JSON: " + what.substr(std::min(what.find("] ") + 2, what.size()));
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    ProjectSettings s = BuiltIn();
    std::vector<std::string> sorting;
    for (const auto& [key, value] : doc.items()) {
        bool ok;
        if (key == "layers") {
            ok = ReadLayers(value, s, error);
        } else if (key == "tags") {
            ok = ReadNames(value, "tags", "the tag", s.tags, std::size(kBuiltInTags), error);
        } else if (key == "sortingLayers") {
            // Sorting names gather in an empty list of their own with a built-in count of 0, so
            // the file may list "Default" itself to choose its place.
            ok = ReadNames(value, "sortingLayers", "the sorting layer", sorting, 0, error);
        } else {
            error = "unknown key " + Quoted(key) + " (the keys are \"layers\", \"tags\" and \"sortingLayers\")";
            ok = false;
        }
        if (!ok) return std::nullopt;
    }
    // A list without "Default" gets it in front, and so does a file without the key, which ends up
    // with "Default" alone.
    if (std::find(sorting.begin(), sorting.end(), "Default") == sorting.end()) sorting.insert(sorting.begin(), "Default");
    s.sortingLayers.clear();
    int next = 1;
    // The id follows the list but skips "Default": "Panel", "Default", "Top" get 1, 0, 2. Braced
    // values are evaluated left to right, so the name is compared before it is moved away.
    for (auto& name : sorting) s.sortingLayers.push_back({name == "Default" ? 0 : next++, std::move(name)});
    return s;
}

std::optional<ProjectSettings> ProjectSettings::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // On some platforms opening a folder as a stream succeeds, hence the separate test. The error
    // code overload keeps that test from throwing.
    if (!in || std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot be read" + (in ? ": a folder" : ": " + std::string(std::strerror(errno ? errno : EIO)));
        return std::nullopt;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto settings = Parse(text, error);
    if (!settings) error = path + ": " + error;
    return settings;
}

std::optional<ProjectSettings> ProjectSettings::LoadPackage(std::string& error) {
    const std::string path = JoinPath(Application::dataPath(), std::string("Resources/") + kFileName);
    std::error_code ec;
    // Only a file known to be absent falls back to the built-in names. If the check itself fails,
    // `ec` is set and Load goes on to try the file and report the reason.
    if (!std::filesystem::exists(path, ec) && !ec) {
        Log::Warning(std::string("[ProjectSettings] the package has no Resources/") + kFileName +
                     ": only the engine's own layers, tags and sorting layers are named");
        return BuiltIn();
    }
    return Load(path, error);
}

namespace {
// Built on the first call, so code that runs during static initialisation also finds the built-in
// names.
ProjectSettings& InUseSettings() {
    static ProjectSettings settings = ProjectSettings::BuiltIn();
    return settings;
}
}  // namespace

void ProjectSettings::Use(ProjectSettings settings) { InUseSettings() = std::move(settings); }

// The reference stays valid for the whole run, but the next Use overwrites what it shows; copy the
// settings to keep a fixed set.
const ProjectSettings& ProjectSettings::InUse() { return InUseSettings(); }

// An exact, case-sensitive comparison over the built-in and project tags alike.
bool ProjectSettings::HasTag(std::string_view tag) const { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

}  // namespace engine
