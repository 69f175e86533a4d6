#pragma once
// The town's enumerations shared with the scripts: its function objects, the kinds of model that
// arrive, and what a tapped hit is.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

enum class SceneObjEnum : int32_t {
    None = 0,
    PF_Born,
    PF_Start,
    PF_Home,
    PF_Arena,
    PF_RankList,
    PF_BossDoor,
    PF_Island,
    PF_Statue,
    PF_EndlessCity,
    PF_AirShip,
    PF_SpecialAmuse,
    PF_Institute,
    PF_Businessman,
    PF_AwakeWay,
    AF_Arena,
    AF_RankList,
    AF_BossDoor,
    AF_Island,
    AF_EndlessCity,
    AF_AirShip,
    Npc_1,
    Npc_2,
    Npc_3,
    Npc_4,
    Npc_5,
    Other_Door,
    Other_Born0,
    Other_BornPet,
    Other_StatueAnchor,
    SceneFuncObj_Num,
};

enum class LoadModelType : int32_t { None = 0, OwnPlayer = 1, OtherPlayer = 2, Pet = 3, Npc = 4 };

enum class SceneClickObjTypeEnum : int32_t {
    None = 0,
    Walk = 1,
    PointFunc = 2,
    AreaFunc = 3,
    OwnPlayer = 4,
    OwnPet = 5,
    OtherPlayer = 6,
    OtherPet = 7,
};

namespace Town {

// The value's name ("PF_Born"); empty outside 0 .. SceneFuncObj_Num.
std::string_view SceneObjName(SceneObjEnum value);
// The root a function object is looked up under: "PF_root", "AF_root", "Npc_root", "Other_root".
std::string_view SceneObjRoot(SceneObjEnum value);
// Exact, case-sensitive match against the names of the values 1 to 29.
bool SceneObjFromName(std::string_view name, SceneObjEnum& value);

// What a tap on a doll node is, from the node's name ("OtherPlayer_17_doll"): three parts with
// a decimal number in the middle name another player, a pet (own or other by its owner) or,
// for any other first part, an NPC (None); anything else is the own player with id -2.
std::pair<SceneClickObjTypeEnum, int32_t> ClassifyDollNode(std::string_view nodeName, int32_t ownUserId);

// The node name given for an NPC doll ("Npc_" + id; the "_doll" suffix is added by the doll).
std::string NpcNodeName(int32_t npcId);

}  // namespace Town
