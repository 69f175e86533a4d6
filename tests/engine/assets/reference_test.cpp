/*
 * Checks that references written as JSON in a prefab or a scene end up as pointers to the right
 * live objects. The fixture writes one bundle with a prefab, a texture and a material, and a
 * second one with a scene that uses the material. Loading runs Linker::Deserialize, which turns
 * the fields into typed Refs; instantiating also runs RemapReferences, so that a clone points at
 * its own children. Awake records whether the links were already there, which pins the order the
 * tests demand: references first, hooks second.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace engine;
using testing_support::WriteBundle;

// Carries no state: the tests only compare pointers to it, so its type and its place in the tree
// are what count.
struct Marker : Behaviour {};

// A component wired to other parts of its tree and to an asset.
struct Linker : Behaviour {
    Ref<GameObject> button;
    Ref<Marker> marker;
    Ref<Texture2D> icon;
    Ref<Camera> camera;
    // Keeps what Awake saw. By the time a test looks, the references are set either way and could
    // no longer show the order.
    bool wiredInAwake = false;
    void Deserialize(const nlohmann::json& f) override {
        // One unresolved reference does not spoil the others: in kPanel "missing" matches nothing,
        // so camera stays empty and an error is logged, while button, marker and icon are still
        // set.
        button = ReferenceField<GameObject>(f, "button");
        marker = ReferenceField<Marker>(f, "marker");
        icon = ReferenceField<Texture2D>(f, "icon");
        camera = ReferenceField<Camera>(f, "camera");
    }
    // Each Ref to an object inside the tree has to be listed here, or a clone would go on pointing
    // into its source. icon is left out because it is an asset, shared by template and clones.
    void RemapReferences(const ReferenceMap& map) override {
        map.Remap(button);
        map.Remap(marker);
        map.Remap(camera);
    }
    // camera is not part of the condition, since kPanel's camera reference cannot be resolved and
    // would make this false for each panel clone.
    void Awake() override { wiredInAwake = button && marker; }
};

// Runs during static initialisation, so the type names used in the JSON are known before a test
// loads a bundle.
const bool referenceTypesRegistered = [] {
    ComponentTypes::Register<Marker>("Marker");
    ComponentTypes::Register<Linker>("Linker");
    return true;
}();

// Shows three ways to refer: by id ("ok"), by a path that starts with the root's own name
// ("Panel/Body/Label"), and by asset name.
const char* kPanel = R"({"name": "Panel", "components": [{"type": "Linker", "fields": {
    "button": {"ref": "ok"}, "marker": {"ref": "Panel/Body/Label"}, "icon": {"asset": "icon"},
    "camera": {"ref": "missing"}}}],
  "children": [
    {"name": "OkButton", "id": "ok"},
    {"name": "Body", "children": [{"name": "Label", "components": [{"type": "Marker"}]}]}
  ]})";

// A scene whose first root points into the second; its camera, light and primitive come with it.
const char* kScene = R"({"roots": [
  {"name": "Ui", "components": [{"type": "Linker", "fields": {
      "button": {"ref": "World/Door"}, "marker": {"ref": "mark", "component": "Marker"},
      "camera": {"ref": "cam"}}}]},
  {"name": "World", "children": [
    {"name": "Door", "id": "mark", "components": [{"type": "Marker"}]},
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 1, -10]},
     "components": [{"type": "Camera", "id": "cam", "fields": {"fieldOfView": 40, "clearFlags": "SolidColor",
                     "backgroundColor": [0, 0, 0, 1], "cullingMask": ["Default", "Water"]}}]},
    {"name": "Sun", "components": [{"type": "Light", "fields": {"type": "Directional", "intensity": 0.8}}]},
    {"name": "Crate", "components": [{"type": "MeshFilter", "fields": {"mesh": "Cube"}},
                                     {"type": "MeshRenderer", "fields": {"material": {"asset": "crate"}}}]}
  ]}]})";

class ReferenceTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        path = (root / "ui").string();
        // Assets are stored with an extension but asked for without it: "Panel.prefab" loads as
        // "Panel".
        WriteBundle(path, "ui",
                    {{"Panel.prefab", kPanel},
                     {"icon.tex", R"({"width": 4, "height": 4})"},
                     {"crate.mat", R"({"shader": "Standard", "colors": {"_Color": [0.5, 0.3, 0.1, 1]}})"}});
        // A scene bundle holds scenes only; its assets come from the bundle it depends on.
        scenePath = (root / "scenes_test").string();
        WriteBundle(scenePath, "scenes_test", {{"Scenes_Test.scene", kScene}});
    }
    std::string path, scenePath;
};

TEST_F(ReferenceTest, TemplateReferencesPointIntoTheCloneAfterInstantiate) {
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    auto* tmpl = bundle->LoadAsset<GameObject>("Panel");
    ASSERT_TRUE(tmpl);
    auto* linker = tmpl->GetComponent<Linker>();
    ASSERT_TRUE(linker);
    EXPECT_EQ(linker->button.get(), tmpl->transform()->Find("OkButton")->gameObject());
    EXPECT_EQ(linker->marker.get(), tmpl->transform()->Find("Body/Label")->gameObject()->GetComponent<Marker>());
    EXPECT_EQ(linker->icon.get(), bundle->LoadAsset<Texture2D>("icon"));
    EXPECT_FALSE(linker->camera);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no object missing in the tree"));

    // Two clones of one template show that the second remap is not disturbed by the first.
    GameObject* a = Instantiate(tmpl);
    GameObject* b = Instantiate(tmpl);
    for (GameObject* clone : {a, b}) {
        auto* l = clone->GetComponent<Linker>();
        EXPECT_EQ(l->button.get(), clone->transform()->Find("OkButton")->gameObject());
        EXPECT_EQ(l->marker.get(), clone->transform()->Find("Body/Label")->gameObject()->GetComponent<Marker>());
        EXPECT_EQ(l->icon.get(), linker->icon.get());  // assets stay shared
        EXPECT_TRUE(l->wiredInAwake);
    }
    // A clone of a clone points into the newest copy.
    GameObject* c = Instantiate(a);
    EXPECT_EQ(c->GetComponent<Linker>()->button.get(), c->transform()->Find("OkButton")->gameObject());
    bundle->Unload(true);
}

TEST_F(ReferenceTest, SceneLoadsResolveReferencesAcrossRootsBeforeTheHooksRun) {
    // Both bundles are open before the scene loads, because the crate's material lives in this
    // one.
    auto bundle = AssetBundle::LoadFromFile(path);
    auto scenes = AssetBundle::LoadFromFile(scenePath);
    ASSERT_TRUE(bundle && scenes);
    Scene* scene = SceneManager::LoadScene("Scenes_Test");
    ASSERT_TRUE(scene);
    GameObject* ui = GameObject::Find("Ui");
    ASSERT_TRUE(ui);
    auto* linker = ui->GetComponent<Linker>();
    EXPECT_TRUE(linker->wiredInAwake);
    EXPECT_EQ(linker->button.get(), GameObject::Find("World/Door"));
    // Door has the id "mark", so the path and the id lead to the same object; button takes the
    // object itself and marker its component.
    EXPECT_EQ(linker->marker.get(), GameObject::Find("World/Door")->GetComponent<Marker>());
    // The scene's camera, light and renderer work as made by code.
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_EQ(linker->camera.get(), cam);
    EXPECT_EQ(cam->fieldOfView(), 40.0f);
    EXPECT_EQ(cam->clearFlags(), CameraClearFlags::SolidColor);
    // Default is layer 0 and Water layer 4, so the mask is 1 + 16 = 17.
    EXPECT_EQ(cam->cullingMask(), (1 << 0) | (1 << 4));
    auto* sun = GameObject::Find("World/Sun")->GetComponent<Light>();
    EXPECT_EQ(sun->type, LightType::Directional);
    EXPECT_FLOAT_EQ(sun->intensity, 0.8f);
    auto* crate = GameObject::Find("World/Crate")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(crate->sharedMaterial());
    EXPECT_EQ(crate->sharedMaterial()->color(), Color(0.5f, 0.3f, 0.1f, 1));
    // A cube with separate corners for each face: 6 faces x 4 corners = 24.
    EXPECT_EQ(crate->drawMesh()->vertexCount(), 24);
    scenes->Unload(false);
    bundle->Unload(false);
}

}  // namespace
