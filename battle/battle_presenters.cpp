#include "battle/battle_presenters.h"

#include "battle/dialogue_mgr.h"
#include "core/lua_helper.h"

namespace BattlePresenters {

namespace {

using ClientFramework::ScriptObject;

class Presenters : public ClientFramework::IPresenters {
public:
    ScriptObject GetDialogueMgr() override { return ScriptObject::Of(DialogueMgr::GetInst()); }
    ScriptObject GetShowUIModel() override { return {}; }
    ScriptObject GetShowCharacterModel() override { return {}; }
};

}  // namespace

void Install() {
    static Presenters presenters;
    ClientFramework::LuaHelperTargets::Get().presenters = &presenters;
}

}  // namespace BattlePresenters
