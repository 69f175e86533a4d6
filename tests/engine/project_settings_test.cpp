/*
 * Checks the path of project settings from JSON text to the names a world answers with. Parse
 * turns text into settings or an error, Load does so from a given path, and LoadPackage from the
 * data folder of the application profile. Use sets what worlds made afterwards take over, and the
 * static LayerMask and SortingLayer look-ups show the result. Because Use outlasts the world it
 * was called beside, the test that changes names also puts the built-in ones back.
 */
#include "engine/project_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/world.h"
#include "tests/support/world_fixture.h"

namespace {

using engine::LayerMask;
using engine::ProjectSettings;
namespace fs = std::filesystem;

TEST(ProjectSettings, ADamagedFileIsRefusedWithOneLineSayingWhat) {
    // Layer numbers are compared as numbers, not as text: "9" and "09" both mean 9, so the second
    // is a repeat. The first text is 12 characters long and stops too early, hence the error at
    // column 13, just past its end.
    struct Case {
        const char* text;
        const char* error;  // its start
    } cases[] = {
        {"{\"layers\": {", "not JSON: parse error at line 1, column 13"},
        {"[]", "not a JSON object"},
        {R"({"layer": {}})", "unknown key \"layer\" (the keys are \"layers\", \"tags\" and \"sortingLayers\")"},
        {R"({"layers": ["Character"]})", "\"layers\" is not an object of layer numbers and names"},
        {R"({"layers": {"nine": "Character"}})", "the layer number \"nine\" is not a number"},
        {R"({"layers": {"32": "Character"}})", "layer 32 is outside 0 to 31"},
        {R"({"layers": {"-1": "Character"}})", "layer -1 is outside 0 to 31"},
        {R"({"layers": {"5": "Overlay"}})", "layer 5 (\"UI\") is built in; user layers are 8 to 31"},
        {R"({"layers": {"7": "Overlay"}})", "layer 7 is built in; user layers are 8 to 31"},
        {R"({"layers": {"9": ""}})", "layer 9 has no name (a text that is not empty)"},
        {R"({"layers": {"9": 9}})", "layer 9 has no name (a text that is not empty)"},
        {R"({"layers": {"9": "A", "09": "B"}})", "layer 9 is given twice"},
        {R"({"layers": {"12": "Character", "9": "Character"}})", "the layer name \"Character\" is given twice (layers 12 and 9)"},
        {R"({"layers": {"9": "UI"}})", "the layer name \"UI\" is given twice (layers 5 and 9)"},
        {R"({"tags": "GUIRoot"})", "\"tags\" is not a list of names"},
        {R"({"tags": ["GUIRoot", 3]})", "\"tags\" holds 3, which is no name (a text that is not empty)"},
        {R"({"tags": ["Player"]})", "the tag \"Player\" is built in"},
        {R"({"tags": ["GUIRoot", "GUIRoot"]})", "the tag \"GUIRoot\" is given twice"},
        {R"({"sortingLayers": ["Top", "Default", "Top"]})", "the sorting layer \"Top\" is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ProjectSettings::Parse(c.text, error));
        // Only the head is compared, so a JSON parser's own wording may follow the column number
        // without being fixed here.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(ProjectSettings, NamesJoinTheBuiltInOnesAndEveryWorldMadeLaterHasThem) {
    std::string error;
    auto settings = ProjectSettings::Parse(
        R"({"layers": {"9": "Character", "31": "Last"}, "tags": ["GUIRoot"], "sortingLayers": ["Back", "Default", "Top"]})", error);
    ASSERT_TRUE(settings) << error;
    {
        // This world exists before Use runs, so it keeps the built-in names and "Character" gives
        // -1, the answer for an unknown name.
        engine::World before;
        ProjectSettings::Use(*settings);
        EXPECT_EQ(LayerMask::NameToLayer("Character"), -1);  // made with the settings of its time
    }
    {
        engine::World world;
        EXPECT_EQ(LayerMask::NameToLayer("Character"), 9);
        EXPECT_EQ(LayerMask::NameToLayer("Last"), 31);
        EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
        EXPECT_EQ(LayerMask::LayerToName(4), "Water");
        // An unknown name adds no bit: its -1 must not be used as a shift. Layers 9 and 0 give 512
        // + 1 = 513.
        EXPECT_EQ(LayerMask::GetMask({"Character", "Default", "Missing"}), (1 << 9) | 1);
        EXPECT_TRUE(world.project().HasTag("GUIRoot"));
        EXPECT_TRUE(world.project().HasTag("MainCamera"));
        EXPECT_FALSE(world.project().HasTag("Marked"));
        // Sorting layers in the file's order; "Default" keeps id 0 where it stands.
        EXPECT_EQ(engine::SortingLayer::NameToID("Default"), 0);
        // The id of "Top" is left open and only the way from name to id and back is fixed. Draw
        // order is read from the layer value, compared below.
        EXPECT_EQ(engine::SortingLayer::IDToName(engine::SortingLayer::NameToID("Top")), "Top");
        EXPECT_LT(engine::SortingLayer::GetLayerValueFromName("Back"), engine::SortingLayer::GetLayerValueFromName("Default"));
        EXPECT_LT(engine::SortingLayer::GetLayerValueFromName("Default"), engine::SortingLayer::GetLayerValueFromName("Top"));
    }
    // Use stays in force after the worlds above are gone, so without this, worlds made later in
    // the same process would still know "Character".
    ProjectSettings::Use(ProjectSettings::BuiltIn());
    engine::World plain;
    EXPECT_EQ(LayerMask::NameToLayer("Character"), -1);
    EXPECT_EQ(engine::SortingLayer::layers().size(), 1u);
}

TEST(ProjectSettings, ThePackageFileIsReadFromResourcesAndItsAbsenceWarnsOnce) {
    auto dir = testing_support::MakeTempDir();
    engine::DeviceProfile profile;
    profile.dataPath = dir.string();
    engine::Application::SetProfile(profile);
    engine::LogCapture log;
    std::string error;
    // A package without the file is no error: the built-in settings come back and the log gets a
    // single warning.
    auto missing = ProjectSettings::LoadPackage(error);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->layers, ProjectSettings::BuiltIn().layers);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[ProjectSettings] the package has no Resources/ProjectSettings.json"));

    const fs::path file = dir / "Resources" / "ProjectSettings.json";
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadPackage reads it.
    std::ofstream(file) << R"({"layers": {"9": "Character", "10": "Character"}})";
    EXPECT_FALSE(ProjectSettings::LoadPackage(error));
    // The numbers follow the order of the text: 9 then 10 here, 12 then 9 in the table of damaged
    // files. Sorting the keys, as text or as numbers, would break one of the two.
    EXPECT_EQ(error, file.string() + ": the layer name \"Character\" is given twice (layers 9 and 10)");
    fs::remove(file);
    // A folder under the file's name exists but can't be read, and must be refused rather than
    // taken for a missing file. The file has to be removed first, as both need the same path.
    fs::create_directories(file);
    EXPECT_FALSE(ProjectSettings::LoadPackage(error));
    EXPECT_EQ(error, file.string() + ": cannot be read: a folder");
    EXPECT_EQ(log.Lines().size(), 1u);  // refusals are the caller's line, not the log's
    fs::remove_all(dir);
}

// The shipped file names every layer, tag and sorting layer the client's code looks up.
TEST(ProjectSettings, TheSampleContentNamesWhatTheClientLooksUp) {
    std::string error;
    auto settings = ProjectSettings::Load(std::string(CLIENT_SOURCE_DIR) + "/content/package/Resources/ProjectSettings.json", error);
    ASSERT_TRUE(settings) << error;
    // Layers and tags are only looked for, so the shipped file may hold more of them.
    for (const char* layer : {"UI", "UI2", "UIRT", "Character", "ShadowCaster", "ShadowReceive", "SceneObstacle", "EffectSkill",
                              "Bubble3DUI"})
        EXPECT_NE(std::find(settings->layers.begin(), settings->layers.end(), layer), settings->layers.end()) << layer;
    // Bubbles are drawn by the UI camera, whose mask holds layers 5 and 8.
    EXPECT_EQ(settings->layers[8], "Bubble3DUI");
    for (const char* tag : {"GUIRoot", "GuiCamera", "Block_01", "Plane_1", "Plane_2"}) EXPECT_TRUE(settings->HasTag(tag)) << tag;
    std::vector<std::string> sorting;
    for (const auto& layer : settings->sortingLayers) sorting.push_back(layer.name);
    // Sorting layers are compared as a whole list: an added or moved one fails here, because their
    // order is their meaning.
    EXPECT_EQ(sorting, (std::vector<std::string>{"Default", "Panel", "Top"}));
}

}  // namespace
