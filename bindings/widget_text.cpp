// The text widgets for scripts: emoji text and text with inline images and links, the
// emoji-aware input helpers, the chat history files, the gradient (with a mesh builder to hand
// it) and shrinking text, the drag object, the one-by-one display and sprite numbers.
#include <lua.hpp>

#include "bindings/ui_event_proxy.h"
#include "engine/assets/object_store.h"
#include "engine/lua/binding.h"
#include "engine/lua/render_values.h"
#include "widgets/emoji_input.h"
#include "widgets/emoji_text.h"
#include "widgets/friend_chat_tools.h"
#include "widgets/mesh_effects.h"
#include "widgets/size_components.h"
#include "widgets/text_pic.h"
#include "widgets/timed_displays.h"
#include "widgets/ui_image_text.h"

namespace Bindings {

namespace lua = engine::lua;
using lua::LuaFunction;
using lua::LuaValue;

namespace {

// The mesh builder scripts hand to Gradient.ModifyMesh: a run-time object of the world, gone with
// Object.Destroy or with the world.
class ScriptVertexHelper : public engine::Object {
public:
    // Held by value, so the vertices live and die with the wrapper object. Native code that needs
    // the builder, such as the ModifyMesh binding below, takes this member and not the wrapper.
    engine::VertexHelper vh;
};

// PopulateUIVertex(i): the vertex as a table {position, color, uv0}; nil beyond the vertices.
int PopulateUIVertex(lua_State* L) {
    // Registered with Raw, so the function handles the Lua stack itself, and the number it returns
    // tells Lua how many values on top of the stack are results. Both paths leave exactly one, the
    // nil or the table.
    return lua::Guard(L, [L] {
        const engine::VertexHelper& vh = lua::Stack<ScriptVertexHelper>::Get(L, 1).vh;
        // The helper is argument 1, as scripts call this with a colon, so the index is argument 2.
        // luaL_checkinteger raises a Lua error if it is missing or not an integer.
        const int i = int(luaL_checkinteger(L, 2));
        // Indices count from 0 here, unlike Lua arrays. With 4 vertices, 0 to 3 give a table,
        // while -1 and 4 give nil. The check has to come before the native read, which gets the
        // index unchanged.
        if (i < 0 || i >= vh.currentVertCount()) {
            lua_pushnil(L);
            return 1;
        }
        engine::UIVertex v;
        vh.PopulateUIVertex(v, i);
        // Room for three named fields and no array part. Each Push below puts a value above the
        // table, which makes the table index -2, and lua_setfield pops that value again. The table
        // is therefore back on top for the next field and at the return.
        lua_createtable(L, 0, 3);
        lua::Stack<glm::vec3>::Push(L, v.position);
        lua_setfield(L, -2, "position");
        // Scripts work with engine::Color. This is the reverse of the Color32 conversion in
        // AddVert, so a colour is read back in the same form in which a script passes it in.
        lua::Stack<engine::Color>::Push(L, v.color.ToColor());
        lua_setfield(L, -2, "color");
        lua::Stack<glm::vec2>::Push(L, v.uv0);
        lua_setfield(L, -2, "uv0");
        return 1;
    });
}

// A delegate read as its script function and written with one.
template <auto Field, class C>
void DelegateProperty(lua::Class<C, engine::Behaviour>& c, const char* name) {
    // Field is a compile-time argument, so both lambdas can name the member without capturing
    // anything. It stands first in the template list so that callers write only the member, while
    // C is deduced from c. The class must be registered with engine::Behaviour as its base to
    // match the parameter type.
    c.Property(name, [](C& self) { return (self.*Field).script(); }, [](C& self, LuaFunction fn) { (self.*Field).Assign(fn); });
}

// The drag handlers as the scripts call them: an event of the current event system.
template <void (MyDragObject::*Handler)(engine::PointerEventData&)>
void Relay(MyDragObject& drag) {
    // Scripts pass no event, so each call builds its own. It lives on the stack until the handler
    // returns, so a handler must not keep a reference to it.
    engine::PointerEventData e(engine::EventSystem::current());
    (drag.*Handler)(e);
}

void RegisterTexts(lua_State* L) {
    // HrefClickAction is read through script() and written through Assign, because the member is a
    // delegate and not a plain value. The two preferred sizes have a getter only, so scripts can't
    // set them. NeutraliseMarkup is static and needs no EmojiText instance.
    lua::Class<EmojiText, engine::Text>(L, "EmojiText")
        .Property("HrefClickAction", [](EmojiText& t) { return t.HrefClickAction.script(); },
                  [](EmojiText& t, LuaFunction fn) { t.HrefClickAction.Assign(fn); })
        .Field<&EmojiText::IsHandleHref>("IsHandleHref")
        .Property("preferredWidth", [](EmojiText& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](EmojiText& t) { return t.preferredHeight(); })
        .Static("NeutraliseMarkup", [](const std::string& text) { return Widgets::NeutraliseMarkup(text); });

    // Links can be handled in two ways: onHrefClick returns a proxy for the m_OnHrefClick event
    // and has no setter, while luaFunction is a delegate that scripts read and replace as a whole.
    lua::Class<TextPic, engine::Text>(L, "TextPic")
        .Method("SetVerticesDirty", [](TextPic& t) { t.SetVerticesDirty(); })
        .Method("OnPointerClick", [](TextPic& t) {
            // Relay above accepts only MyDragObject handlers, so the event for this click is built
            // here in the same way.
            engine::PointerEventData e(engine::EventSystem::current());
            t.OnPointerClick(e);
        })
        .Property("preferredWidth", [](TextPic& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](TextPic& t) { return t.preferredHeight(); })
        .Property("onHrefClick", [](TextPic& t) { return ProxyFor(t, &TextPic::m_OnHrefClick, "onHrefClick"); })
        .Property("luaFunction", [](TextPic& t) { return t.luaFunction.script(); },
                  [](TextPic& t, LuaFunction fn) { t.luaFunction.Assign(fn); });

    // The dotted name lets scripts reach the values through Gradient, as in
    // Gradient.GradientMode.Local. The same type backs the gradientMode field registered further
    // down.
    lua::Enum<Gradient::GradientMode>(L, "Gradient.GradientMode", {{"Global", Gradient::GradientMode::Global}, {"Local", Gradient::GradientMode::Local}});
    lua::Enum<Gradient::GradientDir>(L, "Gradient.GradientDir",
                                     {{"Vertical", Gradient::GradientDir::Vertical},
                                      {"Horizontal", Gradient::GradientDir::Horizontal},
                                      {"DiagonalLeftToRight", Gradient::GradientDir::DiagonalLeftToRight},
                                      {"DiagonalRightToLeft", Gradient::GradientDir::DiagonalRightToLeft}});
    using VH = ScriptVertexHelper;
    // Scripts know this type as VertexHelper, though the C++ class is the wrapper. A script
    // creates one with New, adds its vertices and then joins them by index: after three AddVert
    // calls on an empty helper, AddTriangle(0, 1, 2) uses all of them.
    lua::Class<VH>(L, "VertexHelper")
        .Static("New", [] { return engine::New<VH>(); })
        .Method("Clear", [](VH& v) { v.vh.Clear(); })
        .Property("currentVertCount", [](VH& v) { return v.vh.currentVertCount(); })
        .Method("AddVert", [](VH& v, glm::vec3 position, engine::Color color, glm::vec2 uv0) {
            v.vh.AddVert(position, engine::Color32::From(color), uv0);
        })
        .Method("AddTriangle", [](VH& v, int a, int b, int c) { v.vh.AddTriangle(a, b, c); })
        .Raw("PopulateUIVertex", &PopulateUIVertex);
    lua::Class<Gradient, engine::Behaviour>(L, "Gradient")
        .Field<&Gradient::gradientMode>("gradientMode")
        .Field<&Gradient::gradientDir>("gradientDir")
        .Field<&Gradient::overwriteAllColor>("overwriteAllColor")
        .Field<&Gradient::vertex1>("vertex1")
        .Field<&Gradient::vertex2>("vertex2")
        .Method("ModifyMesh", [](Gradient& g, VH* v) {
            // A null helper makes the call do nothing, because reading v->vh would dereference
            // null.
            if (v) g.ModifyMesh(v->vh);
        });
    // VisibleLines has no setter, and the lambda returns it by value, so a script's changes to the
    // result don't reach the component.
    lua::Class<ShrinkText, engine::Text>(L, "ShrinkText").Property("VisibleLines", [](ShrinkText& t) { return t.VisibleLines; });

    // SetValue takes a number or a string. The string form can carry what an int can't, such as
    // the leading zeros of "007". RawImg is held in an engine::Ref, so the getter unwraps it to a
    // plain pointer and the setter wraps the new image again.
    lua::Class<UIImageText, engine::Behaviour>(L, "UIImageText")
        .Overload("SetValue", [](UIImageText& t, int v) { t.SetValue(v); }, [](UIImageText& t, const std::string& v) { t.SetValue(v); })
        .Method("SetSprite", [](UIImageText& t, int32_t id) { t.SetSprite(id); })
        .Property("RawImg", [](UIImageText& t) { return t.RawImg.get(); },
                  [](UIImageText& t, engine::Image* img) { t.RawImg = engine::Ref<engine::Image>(img); });
}

void RegisterInput(lua_State* L) {
    // No members are added here. The registration gives scripts the type, with engine::InputField
    // as its base.
    lua::Class<ReInputField, engine::InputField>(L, "ReInputField");
    lua::Class<CaretPosRecorder, engine::Behaviour>(L, "CaretPosRecorder")
        .Field<&CaretPosRecorder::caretPosition>("caretPosition")
        .Method("GetEmojiString", [](CaretPosRecorder& r, const std::string& text, const std::string& tag) { return r.GetEmojiString(text, tag); });
    lua::Class<UICharLimit, engine::Behaviour>(L, "UICharLimit")
        .Field<&UICharLimit::CharLimit>("CharLimit")
        .Method("SetCharLimit", [](UICharLimit& c, int32_t limit) { c.SetCharLimit(limit); })
        .Method("OnEnable", [](UICharLimit& c) { c.OnEnable(); });

    // File-system failures and refused names raise script errors, as the scripts expect.
    lua::Class<FriendChatTools>(L, "FriendChatTools")
        .Static<&FriendChatTools::GetChatFileName>("GetChatFileName")
        .Static<&FriendChatTools::GetListFileName>("GetListFileName")
        .Static<&FriendChatTools::CreateFolderAndFile>("CreateFolderAndFile")
        .Static<&FriendChatTools::ReadChatHistory>("ReadChatHistory")
        .Static<&FriendChatTools::WriteChatHistory>("WriteChatHistory")
        .RawStatic("GetAllChatFolder", [](lua_State* S) {
            return lua::Guard(S, [S] {
                // The result can be unset, which is not the same as an empty list: scripts get nil
                // for the first and an empty table for the second, so they must test for nil
                // before taking the length.
                auto folders = FriendChatTools::GetAllChatFolder();
                if (!folders) {
                    lua_pushnil(S);
                    return 1;
                }
                lua_createtable(S, int(folders->size()), 0);
                for (size_t i = 0; i < folders->size(); ++i) {
                    // Passing the length copies exactly that many bytes into Lua, so the strings
                    // don't depend on a terminator and stay valid after folders is destroyed.
                    lua_pushlstring(S, (*folders)[i].data(), (*folders)[i].size());
                    // Lua arrays start at 1, so folder 0 goes to slot 1 and folder 2 to slot 3.
                    // lua_rawseti pops the string, which leaves the table on top for the next
                    // round.
                    lua_rawseti(S, -2, int(i + 1));
                }
                return 1;
            });
        })
        .Static<&FriendChatTools::DeleteFolderByName>("DeleteFolderByName")
        .Static<&FriendChatTools::DeleteAllChilds>("DeleteAllChilds")
        .Static<&FriendChatTools::GetGmFilePath>("GetGmFilePath")
        .Static<&FriendChatTools::IsEditor>("IsEditor");
}

void RegisterPanels(lua_State* L) {
    // Kept in a variable, unlike the classes registered as one chain, because DelegateProperty
    // needs the class object after the chain has ended.
    auto drag = lua::Class<MyDragObject, engine::Behaviour>(L, "MyDragObject");
    drag.Field<&MyDragObject::currPos>("currPos")
        .Field<&MyDragObject::DropGoBackTime>("DropGoBackTime")
        .Field<&MyDragObject::isTrigger>("isTrigger")
        .Field<&MyDragObject::StartFuncParam1>("StartFuncParam1")
        .Field<&MyDragObject::DestroyFuncParam1>("DestroyFuncParam1")
        .Field<&MyDragObject::DestroyFuncParam2>("DestroyFuncParam2")
        .Field<&MyDragObject::DistanceFuncParam1>("DistanceFuncParam1")
        .Field<&MyDragObject::DistanceFuncParam2>("DistanceFuncParam2")
        .Field<&MyDragObject::MouseUpParam>("MouseUpParam")
        .Method<&Relay<&MyDragObject::OnBeginDrag>>("OnBeginDrag")
        .Method<&Relay<&MyDragObject::OnDrag>>("OnDrag")
        .Method<&Relay<&MyDragObject::OnEndDrag>>("OnEndDrag")
        .Method<&Relay<&MyDragObject::OnPointerUp>>("OnPointerUp")
        .Method("OnEnable", [](MyDragObject& d) { d.OnEnable(); });
    // The delegate members go through DelegateProperty and not Field, so that scripts read and
    // write a plain Lua function and never see the delegate type.
    DelegateProperty<&MyDragObject::StartDragFunc>(drag, "StartDragFunc");
    DelegateProperty<&MyDragObject::DestroyFunc>(drag, "DestroyFunc");
    DelegateProperty<&MyDragObject::DistanceFunc>(drag, "DistanceFunc");
    DelegateProperty<&MyDragObject::MouseUpFunc>(drag, "MouseUpFunc");
    DelegateProperty<&MyDragObject::DragUpFunc>(drag, "DragUpFunc");

    auto display = lua::Class<UIDisplayOneByOne, engine::Behaviour>(L, "UIDisplayOneByOne");
    // Prefab is held in an engine::Ref: the getter gives scripts the plain object pointer, and the
    // setter wraps whatever object the script assigns.
    display.Property("Prefab", [](UIDisplayOneByOne& d) { return d.Prefab.get(); },
                     [](UIDisplayOneByOne& d, engine::GameObject* go) { d.Prefab = engine::Ref<engine::GameObject>(go); })
        .Field<&UIDisplayOneByOne::MiniInterval>("MiniInterval")
        .Field<&UIDisplayOneByOne::AutoRecycleTime>("AutoRecycleTime")
        .Method("ShowOne", [](UIDisplayOneByOne& d) { d.ShowOne(); })
        .Method("Recycle", [](UIDisplayOneByOne& d, engine::GameObject* item) { d.Recycle(item); });
    DelegateProperty<&UIDisplayOneByOne::OnShowItem>(display, "OnShowItem");
}

}  // namespace

// RegisterWidgets calls this between the list and layout registrations. The three helpers have
// internal linkage, so this is their only entry point, and a new helper must be called from here
// to take effect.
void RegisterWidgetText(lua_State* L) {
    RegisterTexts(L);
    RegisterInput(L);
    RegisterPanels(L);
}

}  // namespace Bindings
