// Canvas UI hot paths against plain baselines in the same run:
//   one pointer hit test over 2,000 graphics against a plain loop over the same rectangles;
//   a layout rebuild after one change in a canvas of 5,000 elements against one of 50;
//   generating 1,000 characters of text against quads from cached FreeType glyph metrics.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {

// Adds nothing to its base; it only gives the hit test a graphic type to attach to each cell.
class Box : public MaskableGraphic {};

// Sets the profile and log level before constructing the World, then makes one canvas as the
// parent for everything a benchmark adds. Each benchmark builds its own before its timed loop.
struct UIWorld {
    std::unique_ptr<World> world;
    Canvas* canvas = nullptr;
    UIWorld() {
        DeviceProfile profile;
        Application::SetProfile(profile);
        Log::SetMinLevel(LogLevel::Error);
        world = std::make_unique<World>();
        auto* go = GameObject::CreateWith<RectTransform>("Canvas");
        canvas = go->AddComponent<Canvas>();
    }
    // A pivot of (0, 0) makes pos place the rectangle's lower-left corner instead of its centre.
    // The cast relies on CreateWith having made the object with a RectTransform.
    RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size) {
        auto* go = GameObject::CreateWith<RectTransform>(name);
        go->transform()->SetParent(parent, false);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
};

// 2,000 cells of 25 x 15 in a 50 x 40 grid over the 1334 x 750 screen.
constexpr int kCols = 50, kRows = 40;

// The baseline uses the same grid and point as the hit test benchmark. Column 25 spans x 650 to
// 675 and row 21 spans y 378 to 393, so (650.5, 380.5) falls only in cell 21 * 50 + 25 = 1075. The
// steps of 26 and 18 leave gaps between cells, so no point can hit two.
void BM_PlainRectLoop2000(benchmark::State& state) {
    std::vector<engine::Rect> rects;
    for (int i = 0; i < kCols * kRows; ++i)
        rects.emplace_back(float(i % kCols) * 26.0f, float(i / kCols) * 18.0f, 25.0f, 15.0f);
    glm::vec2 p(650.5f, 380.5f);
    std::vector<int> hits;
    for (auto _ : state) {
        hits.clear();
        // There is no early exit on a hit, so each iteration tests all 2,000 rectangles.
        for (int i = int(rects.size()) - 1; i >= 0; --i) {
            const engine::Rect& r = rects[size_t(i)];
            if (p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height) hits.push_back(i);
        }
        benchmark::DoNotOptimize(hits.data());
    }
}

void BM_HitTest2000Graphics(benchmark::State& state) {
    UIWorld ui;
    auto* raycaster = ui.canvas->gameObject()->AddComponent<GraphicRaycaster>();
    glm::vec2 half(667, 375);
    for (int i = 0; i < kCols * kRows; ++i) {
        // Subtracting half of 1334 x 750 turns corner-based screen coordinates into positions
        // about the canvas centre. Cell 1075 moves from (650, 378) to (-17, 3), while the pointer
        // position stays in screen coordinates.
        auto* rt = ui.Rect("Cell", ui.canvas->transform(), glm::vec2(float(i % kCols) * 26.0f, float(i / kCols) * 18.0f) - half, {25, 15});
        rt->gameObject()->AddComponent<Box>();
    }
    // One step before timing keeps the first frame's work on 2,000 new graphics out of the loop.
    ui.world->Step(1.0f / 60.0f);
    PointerEventData data(nullptr);
    data.position = {650.5f, 380.5f};
    std::vector<RaycastResult> results;
    for (auto _ : state) {
        results.clear();
        raycaster->Raycast(data, results);
        benchmark::DoNotOptimize(results.data());
    }
    // Checks the last iteration's results: none would mean the grid and the pointer no longer line
    // up.
    if (results.size() != 1) state.SkipWithError("the point should hit one cell");
}

// groups x items vertical groups of layout elements; one item's preferred height flips.
void LayoutRebuild(benchmark::State& state, int groups, int items) {
    UIWorld ui;
    std::vector<LayoutElement*> elements;
    for (int g = 0; g < groups; ++g) {
        // Groups are laid out ten to a row using integer division: group 37 is column 7, row 3,
        // giving (250, -160).
        auto* group = ui.Rect("Group", ui.canvas->transform(), {float(g % 10) * 130.0f - 660, float(g / 10) * 70.0f - 370}, {120, 1000});
        group->gameObject()->AddComponent<VerticalLayoutGroup>();
        for (int i = 0; i < items; ++i) {
            auto* item = ui.Rect("Item", group, {0, 0}, {100, 20});
            auto* le = item->gameObject()->AddComponent<LayoutElement>();
            le->SetPreferredHeight(20);
            elements.push_back(le);
        }
    }
    // Works through the layout of the newly built tree here, so the loop pays for one change and
    // not for the initial build.
    ui.world->Step(1.0f / 60.0f);
    // The middle element: item 25 of the single group, or with 100 groups the first item of group
    // 50.
    LayoutElement* changed = elements[elements.size() / 2];
    auto& rebuilder = LayoutRebuilder::Get();
    float h = 20;
    for (auto _ : state) {
        // Alternates 30, 20, 30 and so on, starting from the 20 set above, so each iteration makes
        // a real change.
        h = h == 20 ? 30 : 20;
        changed->SetPreferredHeight(h);
        // Runs the rebuild directly instead of through a world step, which would add the rest of
        // the frame to the time.
        rebuilder.RunPending();
    }
}
// Both sizes keep 50 items per group, so the ratio shows what the 99 unrelated groups add to a
// single change.
void BM_LayoutChangeIn50(benchmark::State& state) { LayoutRebuild(state, 1, 50); }
void BM_LayoutChangeIn5000(benchmark::State& state) { LayoutRebuild(state, 100, 50); }

std::u32string Characters() {
    std::u32string out;
    // The phrase has 56 characters, so 18 copies make 1,008 and the resize cuts that to 1,000. It
    // must stay ASCII, because BM_GenerateText1000 narrows each character to one char.
    const std::u32string words = U"The quick brown fox jumps over the lazy dog, 0123456789 ";
    while (out.size() < 1000) out += words;
    out.resize(1000);
    return out;
}

// What a user of FreeType writes for a line of text: each glyph's metrics loaded once into a
// cache, then a quad per character from the cache, wrapped at the same width.
void BM_CachedFreeTypeGlyphs1000(benchmark::State& state) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
        state.SkipWithError("no font");
        FT_Done_FreeType(lib);
        return;
    }
    // A width of 0 means the same as the height, so this is 20 pixels, matching the font size in
    // BM_GenerateText1000.
    FT_Set_Pixel_Sizes(face, 0, 20);
    struct Glyph {
        float advance, left, top, width, height;
    };
    // Declared outside the timed loop, so only the first iteration loads glyphs and later ones
    // just look them up.
    std::unordered_map<char32_t, Glyph> cache;
    std::u32string chars = Characters();
    std::vector<UIVertex> verts;
    const float width = 800, line = 24;
    for (auto _ : state) {
        verts.clear();
        glm::vec2 pen(0.0f);
        for (char32_t c : chars) {
            auto it = cache.find(c);
            if (it == cache.end()) {
                FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(c)), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
                const FT_Glyph_Metrics& m = face->glyph->metrics;
                // FreeType gives these metrics in 1/64 pixel units: an advance of 640 is 10
                // pixels.
                it = cache.emplace(c, Glyph{float(face->glyph->advance.x) / 64, float(m.horiBearingX) / 64, float(m.horiBearingY) / 64,
                                            float(m.width) / 64, float(m.height) / 64}).first;
            }
            const Glyph& g = it->second;
            // Wraps before placing the character that would cross the edge, at any character and
            // not only at spaces: at x 790 an advance of 12 moves it to x 0, 24 lower.
            if (pen.x + g.advance > width) pen = {0, pen.y - line};
            // The top is measured up from the baseline, so top 15 with height 18 puts the lower
            // edge 3 below it.
            glm::vec2 lo(pen.x + g.left, pen.y + g.top - g.height), hi = lo + glm::vec2(g.width, g.height);
            for (glm::vec2 corner : {lo, glm::vec2(lo.x, hi.y), hi, glm::vec2(hi.x, lo.y)}) {
                UIVertex v;
                v.position = glm::vec3(corner, 0);
                // The floor of 1 avoids dividing zero by zero for glyphs without an outline, such
                // as the space.
                v.uv0 = (corner - lo) / glm::max(hi - lo, glm::vec2(1.0f));
                verts.push_back(v);
            }
            pen.x += g.advance;
        }
        benchmark::DoNotOptimize(verts.data());
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void BM_GenerateText1000(benchmark::State& state) {
    UIWorld ui;
    std::u32string chars = Characters();
    std::string text;
    for (char32_t c : chars) text += char(c);
    TextGenerationSettings s;
    s.font = Font::GetDefault();
    s.fontSize = 20;
    // The width equals the baseline's wrap width. The height leaves ample room: even at 20 pixels
    // a character, 1,000 characters fill 25 lines.
    s.generationExtents = {800, 2000};
    TextGenerator gen;
    for (auto _ : state) {
        // Drops the previous result, so that repeating the same text and settings still measures
        // generation.
        gen.Invalidate();
        gen.Populate(text, s);
        benchmark::DoNotOptimize(gen.verts().data());
    }
    // Expects four vertices per character plus one further quad: 4,004 for 1,000 characters.
    if (gen.vertexCount() != 1001 * 4) state.SkipWithError("every character should be generated");
}

BENCHMARK(BM_PlainRectLoop2000);
BENCHMARK(BM_HitTest2000Graphics);
BENCHMARK(BM_LayoutChangeIn50);
BENCHMARK(BM_LayoutChangeIn5000);
BENCHMARK(BM_CachedFreeTypeGlyphs1000);
BENCHMARK(BM_GenerateText1000);

}  // namespace

int main(int argc, char** argv) {
    // In each pair the baseline comes first and the ratio is the second's cost over it. The
    // strings repeat the registered function names, so a rename must be made in both places.
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_PlainRectLoop2000", "BM_HitTest2000Graphics",
          [](double r) { return "ui: a pointer hit test over 2,000 graphics costs " + std::to_string(r) + "x a plain loop over their rectangles (goal <= 2)\n"; }},
         {"BM_LayoutChangeIn50", "BM_LayoutChangeIn5000",
          [](double r) { return "ui: one layout change in a canvas of 5,000 elements costs " + std::to_string(r) + "x the same in one of 50 (goal <= 1.2)\n"; }},
         {"BM_CachedFreeTypeGlyphs1000", "BM_GenerateText1000",
          [](double r) { return "ui: generating 1,000 characters of text costs " + std::to_string(r) + "x quads from cached FreeType glyphs (goal <= 2.5)\n"; }}});
}
