#include "login/login_record.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/player_prefs.h"
#include "engine/log.h"

namespace {
std::optional<std::vector<LoginRecord::Data>> g_list;

std::vector<LoginRecord::Data>& List() {
    if (g_list) return *g_list;
    g_list.emplace();
    try {
        std::optional<PlayerPrefsX::Json> stored = PlayerPrefsX::Get(LoginRecord::kPrefsKey);
        if (!stored) return *g_list;
        std::vector<LoginRecord::Data> read;
        for (const auto& element : stored->get_ref<const PlayerPrefsX::Json::array_t&>())
            read.push_back({element.at("zone").get<int32_t>(), element.at("level").get<int32_t>()});
        *g_list = std::move(read);
    } catch (const std::exception& e) {
        // Unreadable: an empty list, which the next save overwrites.
        engine::Log::Warning(std::string("[LoginRecord] stored list unreadable, starting empty: ") + e.what());
    }
    return *g_list;
}
}  // namespace

const std::vector<LoginRecord::Data>& LoginRecord::GetAll() { return List(); }

std::optional<LoginRecord::Data> LoginRecord::Get(int32_t zone) {
    for (const Data& d : List())
        if (d.zone == zone) return d;
    return std::nullopt;
}

void LoginRecord::Add(const Data& data) {
    auto& list = List();
    auto it = std::find_if(list.begin(), list.end(), [&](const Data& d) { return d.zone == data.zone; });
    if (it != list.end()) it->level = data.level;
    else list.push_back(data);
    Save();
}

void LoginRecord::Save() {
    PlayerPrefsX::Json array = PlayerPrefsX::Json::array();
    for (const Data& d : List()) array.push_back({{"zone", d.zone}, {"level", d.level}});
    PlayerPrefsX::Set(kPrefsKey, array);
}

void LoginRecord::Show() {
    for (const Data& d : List()) engine::Log::Error(fmt::format("zone = {}, level = {}", d.zone, d.level));
}

void LoginRecord::Unload() { g_list.reset(); }
