// The mesh of a 200-character chat line with 10 emoji tags and a link, built by EmojiText (tag
// search, emoji quads, closing up, link boxes), against the plain text mesh of the same line.
// Both regenerate their text every time, as after a change of the line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "widgets/emoji_text.h"
#include "widgets/widget_types.h"

using namespace engine;

namespace {

// The keys run from [e0] to [e4], the same five that Line() writes, so a tag in the line finds an
// entry here. X steps by the Size of 0.125, which puts the five squares side by side.
const char* kTable = R"([{"Key":"[e0]","X":0,"Y":0,"Size":0.125},{"Key":"[e1]","X":0.125,"Y":0,"Size":0.125},
{"Key":"[e2]","X":0.25,"Y":0,"Size":0.125},{"Key":"[e3]","X":0.375,"Y":0,"Size":0.125},{"Key":"[e4]","X":0.5,"Y":0,"Size":0.125}])";

// 10 tags, one link, 200 characters.
std::string Line() {
    std::string line;
    // i % 5 brings each of the five keys up twice: i = 7 adds "word 7 [e2] and more ".
    for (int i = 0; i < 10; ++i) line += "word " + std::to_string(i) + " [e" + std::to_string(i % 5) + "] and more ";
    line += "see <a href=guild:17>the guild hall</a> now";
    while (line.size() < 200) line += ".";
    return line;
}

// T is Text or EmojiText. Both go through the same canvas, size, font size and line, so what
// differs between the two timings is the component's own work.
template <class T>
void Mesh(benchmark::State& state) {
    DeviceProfile profile;
    Application::SetProfile(profile);
    Log::SetMinLevel(LogLevel::Error);
    RegisterUIComponentTypes();
    RegisterWidgetTypes();
    EmojiConfigUtils::Clear();
    // The name asked for is ignored: a request gets the bytes of kTable, and no file is read.
    EmojiConfigUtils::Source() = [](const std::string&) {
        std::string json = kTable;
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(json.begin(), json.end()));
    };
    auto world = std::make_unique<World>();
    auto* canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto* go = GameObject::CreateWith<RectTransform>("Line");
    go->transform()->SetParent(canvasGo->transform(), false);
    static_cast<RectTransform*>(go->transform())->SetSizeDelta({600, 200});
    T* text = go->AddComponent<T>();
    // if constexpr drops this statement when T is Text, which therefore needs no IsHandleHref.
    if constexpr (std::is_same_v<T, EmojiText>) text->IsHandleHref = true;
    text->SetFontSize(20);
    text->SetText(Line());
    for (auto _ : state) {
        // The line stays the same between passes, so the generator and the vertices are marked
        // stale by hand before each Rebuild.
        text->cachedTextGenerator().Invalidate();
        text->SetVerticesDirty();
        text->Rebuild();
        benchmark::DoNotOptimize(text->mesh().vertices.data());
    }
    // A run that built nothing would look very fast, so an empty mesh is reported as an error.
    if (text->mesh().vertices.empty()) state.SkipWithError("no mesh");
    world.reset();
    EmojiConfigUtils::Clear();
}

void BM_PlainTextMesh(benchmark::State& state) { Mesh<Text>(state); }
void BM_EmojiTextMesh(benchmark::State& state) { Mesh<EmojiText>(state); }

BENCHMARK(BM_PlainTextMesh);
BENCHMARK(BM_EmojiTextMesh);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainTextMesh", "BM_EmojiTextMesh", [](double r) {
        return "emoji text: the mesh of a 200-character line with 10 emoji and a link takes " + std::to_string(r) +
               " x the plain text mesh (goal <= 1.5)\n";
    });
}
