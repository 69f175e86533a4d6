// The login folder's script-facing classes: the login manager, the role controller, the
// player's and guild's script views and the actor view.
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "login/login_manager.h"
#include "login/player.h"
#include "login/role_controller.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

// OnListRoleResponse (self, { {id =, nickname =, role =}, ... })
int OnListRoleResponse(lua_State* L) {
    // The count returned by the inner lambda becomes the result of the whole function, so the 0 at
    // its end means that scripts get nothing back.
    return lua::Guard(L, [L] {
        RoleController& self = lua::Stack<RoleController>::Get(L, 1);
        std::vector<Packet::ListRoleRep::RoleInfo> list;
        // Nil, a missing argument or any other non-table leaves the list empty, and the controller
        // is still told, so "no roles" takes the same path as a filled reply.
        if (lua_istable(L, 2)) {
            // The length is defined for a list without gaps, so records have to sit at 1, 2, 3 and
            // so on, each one a table. An empty table gives 0 and the loop does not run.
            size_t n = lua_objlen(L, 2);
            for (size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, 2, int(i));
                Packet::ListRoleRep::RoleInfo role;
                // Each getfield pushes one value, which moves the record one slot further down: it
                // is at -1 for id, at -2 for nickname and at -3 for role. A new field read after
                // these would start from -4 and raise the pop count below to 5.
                lua_getfield(L, -1, "id");
                // There is no nil check here, unlike for the two fields that follow: every record
                // is expected to carry an id.
                role.set_id(lua::Stack<uint64_t>::Get(L, -1));
                lua_getfield(L, -2, "nickname");
                // An absent nickname leaves the message field unset instead of storing a converted
                // nil; role is treated the same way.
                if (!lua_isnil(L, -1)) role.set_nickname(lua::Stack<std::string>::Get(L, -1));
                lua_getfield(L, -3, "role");
                if (!lua_isnil(L, -1)) role.set_role(lua::Stack<int32_t>::Get(L, -1));
                // Removes the record and its three field values, so each round starts at the same
                // stack height. Without it every record would leave 4 slots behind, and 5 records
                // would use up the 20 free slots that Lua guarantees a C function.
                lua_pop(L, 4);
                list.push_back(std::move(role));
            }
        }
        self.OnListRoleResponse(list);
        return 0;
    });
}

// The delegate member is a template argument, so each handler gets a plain function of its own
// that can be named in Property below. Reading the property returns the Lua function held by the
// delegate.
template <LoginDelegate<> LoginManager::*D>
lua::LuaFunction GetHandler(const LoginManager& m) { return (m.*D).script(); }
template <LoginDelegate<> LoginManager::*D>
void SetHandler(LoginManager& m, lua::LuaFunction f) { (m.*D).Assign(std::move(f)); }
// A second pair is needed because LoginDelegate<bool> is a different type from LoginDelegate<>,
// and a pointer to one kind of member does not fit a template parameter of the other.
template <LoginDelegate<bool> LoginManager::*D>
lua::LuaFunction GetVerdictHandler(const LoginManager& m) { return (m.*D).script(); }
template <LoginDelegate<bool> LoginManager::*D>
void SetVerdictHandler(LoginManager& m, lua::LuaFunction f) { (m.*D).Assign(std::move(f)); }

}  // namespace

// Scripts start a login through the methods and are told of its progress through four handler
// properties. LoginSuccessHandler and GameReadyHandler belong to delegates without arguments;
// LoginVerifiedHandler and GameVerifiedHandler belong to delegates that carry a bool. A handler is
// set by plain assignment, as in manager.GameReadyHandler = fn. Accid has a getter alone, while
// Account, Password and the two error codes are bound as fields.
void RegisterLogin(lua_State* L) {
    using V = LoginManager::ErrorCodeVerify;
    using C = LoginManager::ErrorCodeConnect;
    lua::Class<LoginManager, Manager>(L, "LoginManager")
        .StaticProperty("Instance", [] { return LoginManager::Instance(); })
        .Method<&LoginManager::ShowLoginPanel>("ShowLoginPanel")
        .Method<&LoginManager::Login>("Login")
        .Method<&LoginManager::Relogin>("Relogin")
        .Method<&LoginManager::LoginVerifyReq>("LoginVerifyReq")
        .Method<&LoginManager::GameVerifyReq>("GameVerifyReq")
        .Method<&LoginManager::Logout>("Logout")
        .Method<&LoginManager::UnLogin>("UnLogin")
        .Method<&LoginManager::JumpToCheckUpdate>("JumpToCheckUpdate")
        .Method<&LoginManager::CloseLogin>("CloseLogin")
        .Method<&LoginManager::SwitchAccount>("SwitchAccount")
        .Method<&LoginManager::ExitGame>("ExitGame")
        .Method<&LoginManager::ForceLogOut>("ForceLogOut")
        .Method<&LoginManager::IsInGame>("IsInGame")
        .Method<&LoginManager::CheckIsSupportThirdPay>("CheckIsSupportThirdPay")
        .Method("TestCSharpException", [](LoginManager& m) { m.TestCSharpException(); })
        .Property<&GetHandler<&LoginManager::LoginSuccessHandler>, &SetHandler<&LoginManager::LoginSuccessHandler>>(
            "LoginSuccessHandler")
        .Property<&GetHandler<&LoginManager::GameReadyHandler>, &SetHandler<&LoginManager::GameReadyHandler>>("GameReadyHandler")
        .Property<&GetVerdictHandler<&LoginManager::LoginVerifiedHandler>, &SetVerdictHandler<&LoginManager::LoginVerifiedHandler>>(
            "LoginVerifiedHandler")
        .Property<&GetVerdictHandler<&LoginManager::GameVerifiedHandler>, &SetVerdictHandler<&LoginManager::GameVerifiedHandler>>(
            "GameVerifiedHandler")
        .Field<&LoginManager::Account>("Account")
        .Field<&LoginManager::Password>("Password")
        .Field<&LoginManager::errorcode_connect>("errorcode_connect")
        .Field<&LoginManager::errorcode_verify>("errorcode_verify")
        .Property<&LoginManager::Accid>("Accid");

    // Scripts see just the names listed here, so a value added to the C++ enum stays unknown to
    // them until it gets a line. The same holds for the connect codes.
    lua::Enum<V>(L, "LoginManager.ErrorCodeVerify",
                 {{"VERIFY_ERROR_NONE", V::VERIFY_ERROR_NONE},
                  {"VERIFY_ERROR_LOGIN_PARAM", V::VERIFY_ERROR_LOGIN_PARAM},
                  {"VERIFY_ERROR_LOGIN_PASSWORD", V::VERIFY_ERROR_LOGIN_PASSWORD},
                  {"VERIFY_ERROR_GAME_VERIFY", V::VERIFY_ERROR_GAME_VERIFY},
                  {"VERIFY_ERROR_GAME_OVERLOAD", V::VERIFY_ERROR_GAME_OVERLOAD}});
    lua::Enum<C>(L, "LoginManager.ErrorCodeConnect",
                 {{"CONNECT_ERROR_NONE", C::CONNECT_ERROR_NONE},
                  {"CONNECT_ERROR_UNUSUAL", C::CONNECT_ERROR_UNUSUAL},
                  {"CONNECT_ERROR_TIMEOUT", C::CONNECT_ERROR_TIMEOUT}});

    // Instance passes on the raw pointer and ownership stays with the smart pointer it came from.
    // OnListRoleResponse is bound raw because its argument is a Lua list of records, unpacked by
    // hand above; the other responses go through the typed binding.
    lua::Class<RoleController>(L, "RoleController")
        .StaticProperty("Instance", [] { return RoleController::Instance().get(); })
        .Method<&RoleController::ListRole>("ListRole")
        .Raw("OnListRoleResponse", &OnListRoleResponse)
        .Method<&RoleController::CreateRole>("CreateRole")
        .Method<&RoleController::OnCreateRoleResponse>("OnCreateRoleResponse")
        .Method<&RoleController::RemoveRole>("RemoveRole")
        .Method<&RoleController::OnRemoveRoleResponse>("OnRemoveRoleResponse");

    // GetDeclaration is a property in spite of its name: scripts read guild.GetDeclaration without
    // parentheses, but call guild:GetVar(...) and the setters as methods.
    lua::Class<LuaGuild>(L, "LuaGuild")
        .Property<&LuaGuild::Id>("Id")
        .Property<&LuaGuild::Name>("Name")
        .Property<&LuaGuild::GetDeclaration>("GetDeclaration")
        .Method<&LuaGuild::SetName>("SetName")
        .Method<&LuaGuild::SetDeclaration>("SetDeclaration")
        .Method<&LuaGuild::SetJoinLvlLimit>("SetJoinLvlLimit")
        .Method<&LuaGuild::GetJionLvlLimit>("GetJionLvlLimit")
        .Method<&LuaGuild::GetVar>("GetVar")
        .Method<&LuaGuild::GetValue>("GetValue");

    // The properties have getters alone. Changes go through SetRole, SetNickName, SetAutoGraph and
    // SetGuildId, and Id has no setter.
    lua::Class<LuaPlayer>(L, "LuaPlayer")
        .Property<&LuaPlayer::Id>("Id")
        .Property<&LuaPlayer::Role>("Role")
        .Property<&LuaPlayer::NickName>("NickName")
        .Property<&LuaPlayer::GuildId>("GuildId")
        .Property<&LuaPlayer::AutoGraph>("AutoGraph")
        .Method<&LuaPlayer::SetRole>("SetRole")
        .Method<&LuaPlayer::SetNickName>("SetNickName")
        .Method<&LuaPlayer::SetAutoGraph>("SetAutoGraph")
        .Method<&LuaPlayer::SetGuildId>("SetGuildId")
        .Method<&LuaPlayer::GetVar>("GetVar")
        .Method<&LuaPlayer::GetValue>("GetValue")
        .Method<&LuaPlayer::GetMyGuild>("GetMyGuild")
        .Method<&LuaPlayer::CallServerScript>("CallServerScript");

    // Player and Guild stay native: their names are the scripts' own tables, so the views come
    // only from the calls that hand them over (and from GetMyGuild).
    lua::Class<Actor>(L, "Actor").Field<&Actor::id>("id").Field<&Actor::name>("name");
    // New creates nothing itself: it asks the actor for its script view. A null actor yields a
    // null view instead of being dereferenced.
    lua::Class<LuaActor>(L, "LuaActor")
        .Static("New", [](Actor* actor) { return actor ? actor->lua() : nullptr; })
        .Property<&LuaActor::actor>("actor");
}

}  // namespace Bindings
