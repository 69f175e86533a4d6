/*
 * Turns one JSON setting into the login screen's server list and state lookup. The installer reads
 * the setting once, the parser builds a vector from it, and both login hooks then share that
 * vector through a shared pointer. Unusable entries drop out one at a time, while text that is no
 * array gives an empty list, so the returned pointer is never null.
 */
#include "app/dev_server_list.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/settings.h"

namespace ClientWiring {

namespace {

std::vector<std::string> Addresses(const nlohmann::json& entry, const char* key) {
    std::vector<std::string> out;
    if (auto it = entry.find(key); it != entry.end() && it->is_array())
        for (const auto& a : *it)
            if (a.is_string()) out.push_back(a.get<std::string>());
    return out;
}

}  // namespace

std::shared_ptr<const std::vector<LoginServer>> ParseDevServerList(const std::string& text) {
    auto servers = std::make_shared<std::vector<LoginServer>>();
    // With exceptions off, a syntax error gives a discarded value, which is not an array either,
    // so broken text and a wrong top-level type take the same branch.
    nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) {
        engine::Log::Error(std::string("[Client] ") + kDevServerListKey + " is not a JSON array");
        return servers;
    }
    for (const auto& entry : list) {
        auto id = entry.is_object() ? entry.find("id") : entry.end();
        // The range is tested on 64 bits before the id is narrowed: 4294967297 is dropped here,
        // where a plain 32-bit read would turn it into 1.
        if (!entry.is_object() || id == entry.end() || !id->is_number_integer() || id->get<int64_t>() <= 0 ||
            id->get<int64_t>() > INT32_MAX) {
            engine::Log::Error(std::string("[Client] ") + kDevServerListKey + ": an entry without a positive id is left out");
            continue;
        }
        LoginServer s;
        s.id = id->get<int32_t>();
        if (auto name = entry.find("name"); name != entry.end() && name->is_string()) s.name = name->get<std::string>();
        if (auto state = entry.find("state"); state != entry.end() && state->is_number_integer()) s.state = state->get<int32_t>();
        s.urls_login = Addresses(entry, "login");
        s.urls_game = Addresses(entry, "game");
        servers->push_back(std::move(s));
    }
    return servers;
}

// An empty setting leaves the hooks as they were; text that fails to parse still installs them,
// with an empty list.
void InstallDevServerList() {
    std::string text = engine::Settings::Instance().GetString(kDevServerListKey);
    if (text.empty()) return;
    auto servers = ParseDevServerList(text);
    auto& login = LoginHooks::Get();
    login.serverList = [servers] { return servers; };
    login.serverState = [servers](int32_t id) {
        for (const LoginServer& s : *servers)
            if (s.id == id) return s.state;
        return 0;
    };
}

}  // namespace ClientWiring
