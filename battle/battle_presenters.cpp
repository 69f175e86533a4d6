/*
 * Hands scripts the battle folder's singletons through the ClientFramework presenter interface;
 * each getter calls GetInst when asked, so installing creates none of them.
 */
#include "battle/battle_presenters.h"

#include "battle/dialogue_mgr.h"
#include "battle/show_character_model.h"
#include "battle/show_ui_model.h"
#include "core/lua_helper.h"

namespace BattlePresenters {

namespace {

using ClientFramework::ScriptObject;

class Presenters : public ClientFramework::IPresenters {
public:
    ScriptObject GetDialogueMgr() override { return ScriptObject::Of(DialogueMgr::GetInst()); }
    ScriptObject GetShowUIModel() override { return ScriptObject::Of(ShowUIModel::GetInst()); }
    ScriptObject GetShowCharacterModel() override { return ScriptObject::Of(ShowCharacterModel::GetInst()); }
};

}  // namespace

void Install() {
    // The stored address must stay valid after this call, hence the static object.
    static Presenters presenters;
    ClientFramework::LuaHelperTargets::Get().presenters = &presenters;
}

}  // namespace BattlePresenters
