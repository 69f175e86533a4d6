/*
 * Turns asset file bytes into live objects, and JSON object trees into GameObjects with their
 * components. MaterializeAsset picks a reader by file name; templates go through BuildTree, which
 * first creates the nodes under the inactive holder with their ids noted, then reads the component
 * fields, so that ResolveReference can find any part of the tree. Scenes are kept as descriptions
 * and built the same way in BuildInto, which then detaches and wakes the roots. Two globals carry
 * state during a build: g_context for the tree being read and g_buildResolver for asset look-ups.
 * AssetStore records what was made, while ObjectStore owns the non-template assets.
 */
#include "engine/assets/template.h"

#include <map>

#include "engine/assets/object_store.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace engine {

// Surplus elements are ignored and a short array is not padded: [1, 2, 3] gives (1, 2), but [1]
// gives the whole fallback. A null, which callers pass for a missing member, takes the fallback
// too.
glm::vec2 ReadVec2(const nlohmann::json& j, glm::vec2 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    return {NumberAs<float>(j[0], "x"), NumberAs<float>(j[1], "y")};
}

glm::vec3 ReadVec3(const nlohmann::json& j, glm::vec3 fallback) {
    if (!j.is_array() || j.size() < 3) return fallback;
    return {NumberAs<float>(j[0], "x"), NumberAs<float>(j[1], "y"), NumberAs<float>(j[2], "z")};
}

// Needs all four numbers. The colour [1, 0, 0] does not become opaque red: it yields the caller's
// fallback, white for a texture fill and zeros for a material colour.
glm::vec4 ReadVec4(const nlohmann::json& j, glm::vec4 fallback) {
    if (!j.is_array() || j.size() < 4) return fallback;
    return {NumberAs<float>(j[0], "x"), NumberAs<float>(j[1], "y"), NumberAs<float>(j[2], "z"), NumberAs<float>(j[3], "w")};
}

namespace {

// Set by BuildScope and read by ResolveBuildAsset; null outside a scope. It points at the caller's
// resolver, which must therefore outlive the scope.
const AssetResolver* g_buildResolver = nullptr;  // main thread

// Makes a source's assets reachable to the components built in a scope.
class BuildScope {
public:
    // The previous resolver is remembered so scopes can nest: a build started inside another uses
    // its own source, and the destructor hands the outer one back, also when an exception unwinds
    // the scope.
    explicit BuildScope(const AssetResolver* resolver) : m_previous(g_buildResolver) { g_buildResolver = resolver; }
    ~BuildScope() { g_buildResolver = m_previous; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    const AssetResolver* m_previous;
};

// A function-local static, returned by reference so that TemplateHolder can refill it when it no
// longer refers to a live holder.
Ref<GameObject>& HolderRef() {
    static Ref<GameObject> holder;
    return holder;
}

// A texture side from a texture file: the most a texture may measure, so a file cannot make
// the reader fill gigabytes of pixels.
int TextureSide(const nlohmann::json& j, const char* key) {
    // A missing side counts as 0. 16384 itself passes and 16385 throws, which MaterializeAsset
    // turns into a logged, unreadable asset.
    int side = NumberOr(j, key, 0);
    if (side > 16384) throw std::out_of_range(std::string("texture ") + key + " above 16384: " + std::to_string(side));
    return side;
}

// A member that is an object, else an empty object (safe to iterate).
const nlohmann::json& ObjectField(const nlohmann::json& j, const char* key) {
    // Static because a reference to it is returned: callers loop over items(), which keeps
    // referring to the JSON object, so a temporary would be gone before the loop ran.
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : empty;
}

// The kind of transform has to be settled before the GameObject exists, since the shell is created
// around it. The mere presence of "rect" asks for a RectTransform.
std::unique_ptr<Transform> MakeTransform(const nlohmann::json& d) {
    if (d.contains("rect")) {
        const auto* info = ComponentTypes::Find("RectTransform");
        if (info && info->create) {
            std::unique_ptr<Component> c = info->create();
            if (auto* t = dynamic_cast<Transform*>(c.get())) {
                // Ownership passes to the Transform pointer returned next; without the release
                // both pointers would delete the same object.
                c.release();
                return std::unique_ptr<Transform>(t);
            }
        }
        Log::Warning("[Template] no RectTransform type registered; a plain transform is used");
    }
    return std::make_unique<Transform>();
}

// One tree (a template, or every root of a scene) being built: its local ids, its roots and
// the components whose fields are read once the whole tree stands, so references can point
// anywhere in it.
struct BuildContext {
    // Holds the roots that were built without an exception, in input order. FindByPath tries them
    // in this order, so the first match wins.
    std::vector<GameObject*> roots;
    // Maps local ids to GameObjects and components, no other kind; ResolveReference relies on this
    // when it casts an entry that is no GameObject to Component.
    std::map<std::string, Object*, std::less<>> ids;
    AssetResolver resolver;
    struct Pending {
        Component* component;
        // Points into the JSON being built from, not at a copy, so that JSON must stay alive and
        // unchanged until ReadFields is done.
        const nlohmann::json* fields;
        std::string type;
    };
    std::vector<Pending> pending;
};
// The tree whose fields are being read, set by ReadFields. It is null outside that step, and
// ResolveReference then refuses to resolve non-null references.
thread_local BuildContext* g_context = nullptr;

// Numbers and strings share one id space: 12 and "12" both become "12". Any other JSON kind gives
// an empty text, which AddId treats as having no id.
std::string IdText(const nlohmann::json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return std::to_string(id.get<long long>());
    return {};
}

void AddId(BuildContext& ctx, const nlohmann::json& d, Object* object, const std::string& where) {
    auto it = d.find("id");
    if (it == d.end()) return;
    std::string id = IdText(*it);
    if (id.empty()) return;
    // emplace keeps the first holder of an id, so after a duplicate is logged, references still
    // lead to the object registered first.
    if (!ctx.ids.emplace(id, object).second) Log::Error("[Template] the local id " + id + " is used twice (" + where + ")");
}

// Runs once all nodes and ids exist, so a field may refer to an object that comes later in the
// file. The previous context is put back at the end, which lets a build started from within
// Deserialize leave the outer tree's look-ups intact.
void ReadFields(BuildContext& ctx) {
    BuildContext* previous = g_context;
    g_context = &ctx;
    for (auto& p : ctx.pending) {
        // Caught per component: one with bad fields is logged and keeps whatever it had read up to
        // then, while the rest are still read.
        try {
            p.component->Deserialize(*p.fields);
        } catch (const std::exception& ex) {
            Log::Error("[Template] bad fields of " + p.type + " on " + p.component->name() + ": " + ex.what());
        }
    }
    g_context = previous;
}

// Builds one node and, by recursion, its children. Parents come before children both in the id
// table and in the pending list. Component fields are only queued here; a throw leaves through all
// levels to BuildTree.
GameObject* BuildNode(const nlohmann::json& d, Transform* parent, BuildContext& ctx) {
    GameObject* holder = TemplateHolder();
    GameObject* go = GameObject::CreateCloneShell(*holder, MakeTransform(d), holder->scene());
    go->transform()->AttachQuiet(parent);
    // Named before AddId, which puts the name into its duplicate message.
    go->SetName(d.value("name", std::string("GameObject")));
    AddId(ctx, d, go, go->name());
    go->SetActive(d.value("active", true));  // under the inactive holder: no hooks
    if (auto it = d.find("layer"); it != d.end()) {
        // A layer is given as its number or by name; a name is looked up and a negative result
        // means it is unknown. Any other JSON kind leaves the layer as it was.
        if (it->is_number_integer())
            go->SetLayer(NumberAs<int>(*it, "layer"));
        else if (it->is_string()) {
            int layer = LayerMask::NameToLayer(it->get<std::string>());
            if (layer < 0)
                Log::Warning("[Template] " + go->name() + ": the project names no layer \"" + it->get<std::string>() +
                             "\"; it stays on \"Default\"");
            else
                go->SetLayer(layer);
        }
    }
    if (auto it = d.find("tag"); it != d.end() && it->is_string()) go->SetTag(it->get<std::string>());
    Transform* t = go->transform();
    if (auto it = d.find("transform"); it != d.end() && it->is_object()) {
        // A missing member arrives as null and so takes the neutral value: position and rotation
        // 0, scale 1.
        t->SetLocalPosition(ReadVec3(it->value("position", nlohmann::json()), glm::vec3(0.0f)));
        t->SetLocalEulerAngles(ReadVec3(it->value("rotation", nlohmann::json()), glm::vec3(0.0f)));
        t->SetLocalScale(ReadVec3(it->value("scale", nlohmann::json()), glm::vec3(1.0f)));
    }
    // Read at once, not queued like component fields, and after "transform", so what it sets
    // replaces values set there.
    if (auto it = d.find("rect"); it != d.end() && it->is_object()) t->Deserialize(*it);
    if (auto it = d.find("components"); it != d.end() && it->is_array()) {
        for (const auto& cd : *it) {
            std::string type = cd.value("type", std::string());
            const auto* info = ComponentTypes::Find(type);
            if (!info || !info->create) {
                // Just this component is left out; the node and its other components are still
                // built. Its id is never registered, so a reference to it is later logged as not
                // found.
                Log::Error("[Template] unknown component type: " + type + " on " + go->name());
                continue;
            }
            std::unique_ptr<Component> c = info->create();
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->SetEnabled(cd.value("enabled", true));
            // Taken before the move below, because the id table and the pending list need the
            // pointer after the GameObject has taken ownership.
            Component* raw = c.get();
            go->AttachQuiet(std::move(c));
            AddId(ctx, cd, raw, type + " on " + go->name());
            if (auto f = cd.find("fields"); f != cd.end()) ctx.pending.push_back({raw, &*f, type});
        }
    }
    if (auto it = d.find("children"); it != d.end() && it->is_array())
        for (const auto& child : *it)
            if (child.is_object()) BuildNode(child, t, ctx);
    return go;
}

// A path from a root: "Child/Grandchild", optionally led by the root's own name.
GameObject* FindByPath(const BuildContext& ctx, std::string_view path) {
    // For a root "Panel", the path "Panel/Title" is first searched as "Title" below it. If that
    // fails, the full path is tried, which finds a "Title" under a child that is itself called
    // "Panel". An empty path or "." means the first root.
    for (GameObject* root : ctx.roots) {
        if (path.empty() || path == "." || path == root->name()) return root;
        std::string_view rest = path;
        if (path.starts_with(root->name()) && path.size() > root->name().size() && path[root->name().size()] == '/')
            rest = path.substr(root->name().size() + 1);
        if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
        if (rest != path)
            if (Transform* t = root->transform()->Find(path)) return t->gameObject();
    }
    return nullptr;
}

}  // namespace

// Null is a valid "no reference" and is not logged; other failures are. "asset" goes to the
// source's resolver and takes precedence over "ref", which is looked up in the tree and then
// narrowed to the wanted component.
Object* ResolveReference(const nlohmann::json& value, const AssetType* type) {
    if (value.is_null()) return nullptr;
    BuildContext* ctx = g_context;
    if (!ctx || !value.is_object()) {
        Log::Error("[Template] a reference is an object {\"ref\": id or path} or {\"asset\": name}: " + value.dump());
        return nullptr;
    }
    Object* found = nullptr;
    if (auto a = value.find("asset"); a != value.end() && a->is_string()) {
        std::string name = a->get<std::string>();
        found = ctx->resolver ? ctx->resolver(name, type) : nullptr;
        if (!found) Log::Error("[Template] no asset " + name + " for a reference");
        return found;
    }
    auto r = value.find("ref");
    if (r == value.end()) {
        Log::Error("[Template] a reference without \"ref\" or \"asset\": " + value.dump());
        return nullptr;
    }
    std::string key = IdText(*r);
    // Ids win over paths: if some object has the id "Title", the reference "Title" means that
    // object even when a root has a child of that name.
    if (auto it = ctx->ids.find(key); it != ctx->ids.end())
        found = it->second;
    else
        found = FindByPath(*ctx, key);
    if (!found) {
        Log::Error("[Template] no object " + key + " in the tree for a reference");
        return nullptr;
    }
    // Narrow to the component asked for, by name or by the field's type.
    auto* go = dynamic_cast<GameObject*>(found);
    // An explicit "component" is searched on the GameObject, or on the owner when the id named a
    // component. The result must still pass the type check further down.
    if (auto c = value.find("component"); c != value.end() && c->is_string()) {
        if (!go) go = static_cast<Component*>(found)->gameObject();
        found = go ? go->GetComponent(c->get<std::string>()) : nullptr;
    } else if (type && !type->matches(found)) {
        // The object found is not of the field's type, so its GameObject is tried, then that
        // object's components in order, and the first match is taken. A reference to a node can
        // thus fill a field that wants one of its components.
        if (!go)
            if (auto* comp = dynamic_cast<Component*>(found)) go = comp->gameObject();
        found = nullptr;
        if (go && type->matches(go)) found = go;
        if (go && !found)
            for (auto& comp : go->components())
                if (type->matches(comp.get())) {
                    found = comp.get();
                    break;
                }
    }
    if (found && type && !type->matches(found)) found = nullptr;
    if (!found) Log::Error("[Template] the reference " + key + " names nothing of the field's type");
    return found;
}

// Finds or makes the inactive parent of templates. It lives in the world's kept scene, and being
// inactive it keeps the nodes built below it from waking. It is made anew when the stored
// reference is empty.
GameObject* TemplateHolder() {
    Ref<GameObject>& holder = HolderRef();
    if (!holder) {
        World& w = World::Current();
        GameObject* go = GameObject::Create("[AssetTemplates]", w.keptScene());
        go->SetActive(false);
        holder = Ref<GameObject>(go);
    }
    return holder.get();
}

namespace {
// Builds the roots inert under the holder, then reads every component's fields.
std::vector<GameObject*> BuildTree(std::span<const nlohmann::json> roots, const AssetResolver& resolver) {
    // Must come before the first node, as MakeTransform and BuildNode look component types up by
    // name.
    RegisterRenderComponentTypes();
    BuildContext ctx;
    ctx.resolver = resolver;
    for (const auto& desc : roots) {
        if (!desc.is_object()) {
            Log::Error("[Template] a template must be a JSON object");
            continue;
        }
        // Checked before BuildNode, which recurses once per level of children and would otherwise
        // go as deep as the input does.
        if (!WithinDepth(desc)) {
            Log::Error("[Template] refused: a template nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            continue;
        }
        try {
            // A root is recorded only when its whole subtree was built. A throw is logged below
            // and the loop goes on with the next root.
            ctx.roots.push_back(BuildNode(desc, TemplateHolder()->transform(), ctx));
        } catch (const std::exception& ex) {
            Log::Error(std::string("[Template] unreadable template: ") + ex.what());
        }
    }
    // Runs after the loop, so references can cross from one scene root to another.
    ReadFields(ctx);
    return ctx.roots;
}
}  // namespace

// Returns the template still inactive under the holder, or null when the description was refused.
// The span views the caller's JSON without copying it, which suffices because the queued field
// pointers are used up before BuildTree returns.
GameObject* BuildTemplate(const nlohmann::json& desc, const AssetResolver& resolver) {
    std::vector<GameObject*> built = BuildTree(std::span<const nlohmann::json>(&desc, 1), resolver);
    return built.empty() ? nullptr : built.front();
}

Object* ResolveBuildAsset(std::string_view name, const AssetType* type) {
    // Checks both the pointer and the function behind it, because a scope may have been opened
    // with an empty resolver.
    return g_buildResolver && *g_buildResolver ? (*g_buildResolver)(name, type) : nullptr;
}

void SceneDescription::BuildInto() const {
    BuildScope scope(&resolver);  // for components that look assets up as they wake
    // Every root inert first, references resolved, then moved into the scene and woken in order.
    std::vector<nlohmann::json> list(roots.begin(), roots.end());
    // BuildTree returns with all fields read, so no root wakes before the references of the later
    // ones are resolved. Each is detached first, since under the inactive holder it could not
    // become active.
    for (GameObject* go : BuildTree(list, resolver)) {
        go->transform()->AttachQuiet(nullptr);
        go->ActivateClone();
    }
}

// Dropping a store destroys nothing: it forgets its references, and the objects stay with the
// world. Call DestroyAll first to remove them.
AssetStore::~AssetStore() { Abandon(); }

// The world's ObjectStore takes ownership; m_owned merely notes the object for DestroyAll.
Object* AssetStore::Adopt(std::unique_ptr<Object> object) {
    Object* adopted = ObjectStore::Get().Adopt(std::move(object));
    m_owned.emplace_back(adopted);
    return adopted;
}

// Templates are GameObjects under the holder and do not go through ObjectStore, hence a list of
// their own.
void AssetStore::AddTemplate(GameObject* go) { m_templates.emplace_back(go); }

void AssetStore::DestroyAll() {
    // Templates go before the assets they may refer to. Entries whose object has already been
    // destroyed read as null and are skipped.
    for (auto& t : m_templates)
        if (GameObject* go = t.get()) DestroyImmediate(go);
    for (auto& o : m_owned)
        if (Object* object = o.get()) DestroyImmediate(object);
    Abandon();
}

void AssetStore::Abandon() {
    m_owned.clear();
    m_templates.clear();
}

// Returns the objects made from one file, main object first, or an empty list after an error. Both
// the file kind and the default name come from fileName; an empty resolver is allowed and leaves
// links to other assets unresolved.
std::vector<Object*> MaterializeAsset(std::string_view fileName, std::span<const uint8_t> bytes, AssetStore& store,
                                      const AssetResolver& resolver) {
    std::string stem(AssetStem(fileName));
    AssetKind kind = AssetKindForFile(fileName);
    std::vector<Object*> out;
    auto adopt = [&](std::unique_ptr<Object> o) {
        // Fills in the file's stem for assets without a name; names given by a reader, such as a
        // sprite's own, are kept.
        if (o->name().empty()) o->SetName(stem);
        out.push_back(store.Adopt(std::move(o)));
    };
    try {
        if (kind == AssetKind::Text) {
            adopt(std::make_unique<TextAsset>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
            return out;
        }
        // Text, PNG and sound files are handled before the JSON parse, as their bytes are not
        // JSON. The extension is compared in lower case, so "Logo.PNG" is decoded as well.
        if (kind == AssetKind::Texture && ToLowerAscii(fileName).ends_with(".png")) {
            auto tex = std::make_unique<Texture2D>(0, 0);
            if (!tex->LoadImage(bytes)) throw std::runtime_error("not a PNG file");
            adopt(std::move(tex));
            return out;
        }
        if (kind == AssetKind::Audio && !ToLowerAscii(fileName).ends_with(".audio")) {
            auto clip = std::make_unique<AudioClip>();
            std::string error;
            if (!ReadAudioFile(bytes, *clip, &error)) throw std::runtime_error("not an audio file (" + error + ")");
            adopt(std::move(clip));
            return out;
        }
        auto j = nlohmann::json::parse(bytes.begin(), bytes.end());
        // The readers below recurse (templates, copies of scene roots and atlas sprites).
        if (!WithinDepth(j)) throw std::length_error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        switch (kind) {
        case AssetKind::Template: {
            BuildScope scope(&resolver);
            GameObject* go = BuildTemplate(j, resolver);
            if (!go) return {};
            // BuildNode calls a nameless root "GameObject", so the stem is set here. The test has
            // to look at the JSON, because the built name no longer shows whether one was given.
            if (!j.contains("name")) go->SetName(stem);
            store.AddTemplate(go);
            out.push_back(go);
            return out;
        }
        case AssetKind::Scene: {
            // No objects are built yet. The resolver is stored with the description because
            // BuildInto needs it later, possibly more than once.
            auto scene = std::make_unique<SceneDescription>();
            scene->roots = j.value("roots", nlohmann::json::array());
            scene->resolver = resolver;
            adopt(std::move(scene));
            return out;
        }
        case AssetKind::Texture: {
            auto tex = std::make_unique<Texture2D>(TextureSide(j, "width"), TextureSide(j, "height"));
            if (auto c = j.find("color"); c != j.end()) {
                // One colour fills the whole texture: 4 by 2 gives 8 equal pixels. Without "color"
                // the pixels are left as the constructor made them.
                std::vector<Color> fill(size_t(tex->width()) * size_t(tex->height()), Color(ReadVec4(*c, glm::vec4(1.0f))));
                tex->SetPixels(fill);
                tex->Apply();
            }
            adopt(std::move(tex));
            return out;
        }
        case AssetKind::Sprite:
        case AssetKind::Atlas: {
            // Shared by single sprites and atlas entries. textureName is the fallback when the
            // entry names no texture: empty for a single sprite, the atlas's own for an entry.
            auto readSprite = [&](const nlohmann::json& s, const std::string& textureName) {
                auto sp = std::make_unique<Sprite>();
                sp->SetName(s.value("name", stem));
                sp->textureName = s.value("texture", textureName);
                glm::vec4 r = ReadVec4(s.value("rect", nlohmann::json()), glm::vec4(0.0f));
                sp->rect = Rect(r.x, r.y, r.z, r.w);
                sp->pivot = ReadVec2(s.value("pivot", nlohmann::json()), glm::vec2(0.5f));
                sp->pixelsPerUnit = NumberOr(s, "pixelsPerUnit", 100.0f);
                sp->border = ReadVec4(s.value("border", nlohmann::json()), glm::vec4(0.0f));
                // Without a resolver the name alone stays in textureName. The cast relies on the
                // type filter passed along with the name.
                if (resolver && !sp->textureName.empty())
                    sp->texture = Ref<Texture2D>(static_cast<Texture2D*>(resolver(sp->textureName, AssetType::Of<Texture2D>())));
                return sp;
            };
            if (kind == AssetKind::Sprite) {
                adopt(readSprite(j, ""));
                return out;
            }
            auto atlas = std::make_unique<SpriteAtlas>();
            std::string textureName = j.value("texture", std::string());
            if (resolver && !textureName.empty())
                atlas->texture = Ref<Texture2D>(static_cast<Texture2D*>(resolver(textureName, AssetType::Of<Texture2D>())));
            // Kept because the move below empties the unique_ptr; the atlas itself stays at the
            // same address. Adopting it before its sprites puts it first in the result, so an
            // untyped Resources::Load of the file returns the atlas.
            SpriteAtlas* a = atlas.get();
            adopt(std::move(atlas));
            for (const auto& s : j.value("sprites", nlohmann::json::array())) {
                auto sp = readSprite(s, textureName);
                sp->atlasName = stem;
                a->sprites.emplace_back(sp.get());
                adopt(std::move(sp));
            }
            return out;
        }
        case AssetKind::Audio: {
            auto clip = std::make_unique<AudioClip>();
            clip->length = NumberOr(j, "length", 0.0f);
            clip->frequency = NumberOr(j, "frequency", 44100);
            clip->channels = NumberOr(j, "channels", 2);
            adopt(std::move(clip));
            return out;
        }
        case AssetKind::Animation: {
            auto clip = std::make_unique<AnimationClip>();
            // The stem is set before the reader runs, here and for controllers.
            clip->SetName(stem);
            ReadAnimationClip(j, *clip);
            adopt(std::move(clip));
            return out;
        }
        case AssetKind::Controller: {
            auto controller = std::make_unique<AnimatorController>();
            controller->SetName(stem);
            ReadAnimatorController(j, *controller, [&](std::string_view name) {
                return resolver ? static_cast<AnimationClip*>(resolver(name, AssetType::Of<AnimationClip>())) : nullptr;
            });
            adopt(std::move(controller));
            return out;
        }
        case AssetKind::Material: {
            auto mat = std::make_unique<Material>();
            mat->SetShaderName(j.value("shader", std::string()));
            // Set only when the file has a queue; otherwise the material's own value stands.
            if (j.contains("queue")) mat->SetRenderQueue(NumberAs<int>(j["queue"], "queue"));
            for (const auto& k : j.value("keywords", nlohmann::json::array())) mat->EnableKeyword(k.get<std::string>());
            for (auto& [k, v] : ObjectField(j, "floats").items()) mat->SetFloat(k, NumberAs<float>(v, k));
            for (auto& [k, v] : ObjectField(j, "colors").items()) mat->SetColor(k, Color(ReadVec4(v, glm::vec4(0.0f))));
            for (auto& [k, v] : ObjectField(j, "vectors").items()) mat->SetVector(k, ReadVec4(v, glm::vec4(0.0f)));
            for (auto& [k, v] : ObjectField(j, "textures").items()) {
                std::string textureName = v.get<std::string>();
                Object* t = resolver ? resolver(textureName, AssetType::Of<Texture2D>()) : nullptr;
                // A texture that cannot be found is no error: its name is kept in textureNames
                // under the same property.
                if (t)
                    mat->SetTexture(k, static_cast<Texture2D*>(t));
                else
                    mat->textureNames[k] = textureName;
            }
            adopt(std::move(mat));
            return out;
        }
        case AssetKind::Shader: {
            auto shader = std::make_unique<Shader>();
            shader->SetName(j.value("name", stem));
            shader->properties = j.value("properties", std::vector<std::string>{});
            for (auto& [k, v] : ObjectField(j, "tags").items()) shader->tags[k] = v.get<std::string>();
            shader->renderQueue = NumberOr(j, "queue", 2000);
            shader->lit = j.value("lit", false);
            std::string blend = j.value("blend", std::string("opaque"));
            // Any word other than "alpha" or "additive" means opaque; likewise a "blit" other than
            // "heightFog" selects no pass.
            shader->blend = blend == "alpha" ? BlendMode::Alpha : blend == "additive" ? BlendMode::Additive : BlendMode::Opaque;
            shader->passCount = NumberOr(j, "passes", 1);
            std::string blit = j.value("blit", std::string());
            shader->blitPass = blit == "heightFog" ? BlitPass::HeightFog : BlitPass::None;
            shader->maximumLOD = NumberOr(j, "lod", -1);
            // Registered by address; the move into the store below does not change it.
            ShaderLibrary::Get().Register(shader.get());
            adopt(std::move(shader));
            return out;
        }
        case AssetKind::Manifest: {
            auto manifest = std::make_unique<AssetBundleManifest>();
            // FromJson has logged the reason itself, so none is added here.
            if (!manifest->FromJson(j)) return {};
            adopt(std::move(manifest));
            return out;
        }
        // Text returned before the parse; it is listed so that the switch names every kind.
        case AssetKind::Text:
            break;
        }
    } catch (const std::exception& ex) {
        // Parse errors, members of the wrong JSON type and the throws above all end here: one
        // message with the file name and an empty result, so a bad file does not stop the caller.
        Log::Error("[Assets] unreadable asset " + std::string(fileName) + ": " + ex.what());
        return {};
    }
    return out;
}

}  // namespace engine
