#include "launch/launch_config.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/util.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "launch/launch_json.h"

namespace {

using Json = nlohmann::json;

std::optional<std::string> OptionalText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<std::string> Texts(const Json& array) {
    if (!array.is_array()) throw std::invalid_argument("not an array: " + LaunchJson::ExcerptOf(array));
    std::vector<std::string> out;
    out.reserve(array.size());
    for (const Json& item : array) out.push_back(item.get<std::string>());
    return out;
}

// A version the readers compare `count` parts deep.
std::string CheckedVersion(const Json& object, const char* key, int32_t count) {
    std::string version = object.at(key).get<std::string>();
    if (!LaunchVersions::Compare(version, version, count))
        throw std::invalid_argument(std::string("\"") + key + "\" is not a version of integers: " + LaunchJson::Excerpt(version));
    return version;
}

// The same, taking the texts out of a document that is dropped afterwards.
std::vector<std::string> TakeTexts(Json& array) {
    if (!array.is_array()) throw std::invalid_argument("not an array: " + LaunchJson::ExcerptOf(array));
    std::vector<std::string> out;
    out.reserve(array.size());
    for (Json& item : array) out.push_back(std::move(item.get_ref<std::string&>()));
    return out;
}

Json ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LaunchJson::Parse<Json>(text);
}

// A 32-bit integer member; a number it cannot hold makes the file unreadable.
int32_t Int32(const Json& object, const char* key) { return engine::NumberAs<int32_t>(object.at(key), key); }

// Reads a file holding an array of objects, each through `read`; false (logged) on any failure.
template <class Read>
bool ReadArrayFile(const char* reader, const std::string& path, Read read) {
    try {
        Json file = ReadFile(path);
        if (!file.is_array()) throw std::invalid_argument("not an array");
        for (const Json& item : file) {
            if (!item.is_object()) throw std::invalid_argument("an entry is not an object");
            read(item);
        }
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[") + reader + "]" + path + ": " + LaunchJson::Excerpt(e.what()));
        return false;
    }
}

}  // namespace

namespace LaunchVersions {
std::optional<int32_t> Compare(std::string_view first, std::string_view second, int32_t count) {
    try {
        return ClientFramework::Util::VersionCompare(first, second, count);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace LaunchVersions

// ---------------- package.json ----------------

bool PackageConfig::Load(const std::string& path) {
    _groups.clear();
    return ReadArrayFile("PackageConfig", path, [&](const Json& item) {
        Group g;
        g.id = Int32(item, "id");
        g.name = OptionalText(item, "name");
        for (std::string& p : Texts(item.at("packages"))) g.packages.insert(std::move(p));
        _groups.push_back(std::move(g));
    });
}

const PackageConfig::Group* PackageConfig::FindPackage(const std::string& identifier) const {
    for (const Group& g : _groups)
        if (g.packages.contains(identifier)) return &g;
    return nullptr;
}

// ---------------- group.json ----------------

bool GroupConfig::Load(const std::string& path) {
    _groups.clear();
    return ReadArrayFile("GroupConfig", path, [&](const Json& item) {
        Group g;
        g.id = Int32(item, "id");
        g.name = OptionalText(item, "name");
        g.version = CheckedVersion(item, "version", 2);
        g.group = item.at("group").get<std::string>();
        const Json& channels = item.at("channels");
        if (!channels.is_array()) throw std::invalid_argument("\"channels\" is not an array");
        for (const Json& c : channels) {
            Group::Channel channel{Int32(c, "id"), Texts(c.at("urls"))};
            g.channels[channel.id] = std::move(channel);  // a later one of the same id replaces
        }
        _groups.push_back(std::move(g));
    });
}

const GroupConfig::Group* GroupConfig::FindGroup(const std::string& clientVersion, int32_t channel) const {
    for (const Group& g : _groups) {
        std::optional<int32_t> order = LaunchVersions::Compare(clientVersion, g.version, 2);
        if (!order) {
            engine::Log::Error("[GroupConfig]the client version is not a version of integers: " + clientVersion);
            return nullptr;
        }
        if (*order <= 0 && g.channels.contains(channel)) return &g;
    }
    return nullptr;
}

// ---------------- server_list.json ----------------

ServerListConfig& ServerListConfig::Instance() {
    static ServerListConfig instance;
    return instance;
}

bool ServerListConfig::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        _serverlist = ServerList();
        ++m_generation;
        engine::Log::Error("[ServerListConfig]cannot open " + path);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text);
}

bool ServerListConfig::Parse(std::string_view text) {
    _serverlist = ServerList();
    ++m_generation;
    try {
        Json file = LaunchJson::Parse<Json>(text);
        if (!file.is_object()) throw std::invalid_argument("not an object");
        _serverlist.id = Int32(file, "id");
        _serverlist.name = file.at("name").is_null() ? std::nullopt : std::optional(file.at("name").get<std::string>());
        _serverlist.version_min = CheckedVersion(file, "version_min", 3);
        _serverlist.version_max = CheckedVersion(file, "version_max", 3);
        _serverlist.patch_url = OptionalText(file, "patch_url");
        Json& servers = file.at("servers");
        if (!servers.is_array()) throw std::invalid_argument("\"servers\" is not an array");
        _serverlist.servers.reserve(servers.size());
        // The texts are moved out of the document, which goes right after.
        for (Json& item : servers) {
            ServerList::Server s;
            s.id = Int32(item, "id");
            if (auto name = item.find("name"); name != item.end() && !name->is_null()) s.name = std::move(name->get_ref<std::string&>());
            s.state = Int32(item, "state");
            s.urls_login = TakeTexts(item.at("urls_login"));
            s.urls_game = TakeTexts(item.at("urls_game"));
            _serverlist.servers.push_back(std::move(s));
        }
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[ServerListConfig]") + LaunchJson::Excerpt(e.what()));
        return false;
    }
}

// The window was checked at load; an unreadable client version is outside every window.
bool ServerListConfig::InVersion(const std::string& version) const {
    auto low = LaunchVersions::Compare(_serverlist.version_min, version, 3);
    auto high = LaunchVersions::Compare(version, _serverlist.version_max, 3);
    return low && high && *low <= 0 && *high <= 0;
}

bool ServerListConfig::IsLatestVersion(const std::string& version) const {
    auto order = LaunchVersions::Compare(version, _serverlist.version_max, 3);
    return order && *order >= 0;
}

bool ServerListConfig::ClientVersionNewThenServer(const std::string& version) const {
    auto order = LaunchVersions::Compare(version, _serverlist.version_max, 3);
    return order && *order > 0;
}

int32_t ServerListConfig::GetServerState(int32_t id) const {
    for (const auto& s : _serverlist.servers)
        if (s.id == id) return s.state;
    return 0;
}
