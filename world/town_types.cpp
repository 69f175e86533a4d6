/*
 * Maps the town's function objects to their names and lookup roots and back, and reads what a
 * tapped doll is out of its node name. The name lookups share one table indexed by enum value,
 * while the roots come from value ranges, so both depend on the order of SceneObjEnum.
 */
#include "world/town_types.h"

#include <array>
#include <charconv>

namespace Town {

namespace {

// Entry i must be the name of enum value i, from None at 0 to SceneFuncObj_Num at 30.
constexpr std::array<std::string_view, 31> kNames = {
    "None",         "PF_Born",        "PF_Start",    "PF_Home",         "PF_Arena",      "PF_RankList",
    "PF_BossDoor",  "PF_Island",      "PF_Statue",   "PF_EndlessCity",  "PF_AirShip",    "PF_SpecialAmuse",
    "PF_Institute", "PF_Businessman", "PF_AwakeWay", "AF_Arena",        "AF_RankList",   "AF_BossDoor",
    "AF_Island",    "AF_EndlessCity", "AF_AirShip",  "Npc_1",           "Npc_2",         "Npc_3",
    "Npc_4",        "Npc_5",          "Other_Door",  "Other_Born0",     "Other_BornPet", "Other_StatueAnchor",
    "SceneFuncObj_Num"};

}  // namespace

std::string_view SceneObjName(SceneObjEnum value) {
    // A negative value becomes a huge size_t, so the one comparison rejects both ends.
    auto i = size_t(value);
    return i < kNames.size() ? kNames[i] : std::string_view();
}

std::string_view SceneObjRoot(SceneObjEnum value) {
    auto v = int32_t(value);
    // The bounds are the first value of each group: AF_Arena is 15, Npc_1 is 21, Other_Door is 26.
    // None also gives "PF_root".
    return v < 15 ? "PF_root" : v < 21 ? "AF_root" : v < 26 ? "Npc_root" : "Other_root";
}

bool SceneObjFromName(std::string_view name, SceneObjEnum& value) {
    for (int32_t v = 1; v < int32_t(SceneObjEnum::SceneFuncObj_Num); ++v) {
        if (kNames[size_t(v)] == name) {
            value = SceneObjEnum(v);
            return true;
        }
    }
    // A failed match overwrites the caller's value with None; "None" and "SceneFuncObj_Num" fail
    // too, as the loop skips them.
    value = SceneObjEnum::None;
    return false;
}

std::pair<SceneClickObjTypeEnum, int32_t> ClassifyDollNode(std::string_view nodeName, int32_t ownUserId) {
    using T = SceneClickObjTypeEnum;
    size_t first = nodeName.find('_');
    // Without a first underscore the search is skipped, because npos + 1 would wrap to 0.
    size_t second = first == std::string_view::npos ? first : nodeName.find('_', first + 1);
    bool threeParts = second != std::string_view::npos && nodeName.find('_', second + 1) == std::string_view::npos;
    int32_t id = 0;
    if (threeParts) {
        std::string_view middle = nodeName.substr(first + 1, second - first - 1);
        auto [end, ec] = std::from_chars(middle.data(), middle.data() + middle.size(), id);
        // The whole middle must be a number that fits: "Pet_17_doll" gives 17, while
        // "Pet_17x_doll" or an overflowing id falls back to the own player.
        threeParts = ec == std::errc() && end == middle.data() + middle.size() && !middle.empty();
    }
    if (!threeParts) return {T::OwnPlayer, -2};
    std::string_view head = nodeName.substr(0, first);
    if (head == "OtherPlayer") return {T::OtherPlayer, id};
    if (head == "Pet") return {id == ownUserId ? T::OwnPet : T::OtherPet, id};
    return {T::None, id};
}

std::string NpcNodeName(int32_t npcId) { return "Npc_" + std::to_string(npcId); }

}  // namespace Town
