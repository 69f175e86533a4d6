// Loading a ~5 MB column-wise configuration table through ConfigTable against simdjson's own
// DOM parse of the same bytes with a walk over every value; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include <simdjson.h>

#include "bench/resources/ratio_reporter.h"
#include "resources/json_manager.h"

using namespace ClientFramework;

namespace {

// Builds one JSON object with an array per column, each holding one cell for every row. The seed
// is fixed, so the same row count gives the same text on each call, and repeated runs compare
// equal input.
std::string MakeTable(size_t rows) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> small(0, 99999);
    std::uniform_real_distribution<double> real(-1000.0, 1000.0);
    const char* words[] = {"sword", "shield", "potion", "龙之心", "crystal", "scroll \"old\"", "herb", "ring"};
    std::string out = "{";
    auto column = [&](const std::string& name, auto cell) {
        // The opening brace alone has length 1, so the first column gets no comma before it and
        // each later one does.
        if (out.size() > 1) out += ',';
        out += '"' + name + "\":[";
        for (size_t r = 0; r < rows; ++r) {
            if (r) out += ',';
            cell(r);
        }
        out += ']';
    };
    column("id", [&](size_t r) { out += std::to_string(r + 1); });
    for (int c = 0; c < 14; ++c) column("int_" + std::to_string(c), [&](size_t) { out += std::to_string(small(rng)); });
    for (int c = 0; c < 8; ++c)
        column("real_" + std::to_string(c), [&](size_t) {
            // The longest text is "-1000.000", 9 characters and a terminator, so 32 bytes cannot
            // truncate a number.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3f", real(rng));
            out += buf;
        });
    for (int c = 0; c < 6; ++c)
        column("text_" + std::to_string(c), [&](size_t) {
            out += '"';
            std::string w = words[small(rng) % 8];
            for (char ch : w) {
                // The word holding quotes goes out as scroll \"old\", which keeps the JSON valid.
                // Quotes are the only characters escaped, so a new word with a backslash or
                // control character would need more handling here.
                if (ch == '"') out += '\\';
                out += ch;
            }
            out += "_" + std::to_string(small(rng) % 100) + '"';
        });
    for (int c = 0; c < 4; ++c)
        column("list_" + std::to_string(c), [&](size_t) {
            // Each cell is itself an array of three integers, such as [51234,17,3], so these
            // columns add nesting for both parsers.
            out += '[' + std::to_string(small(rng)) + ',' + std::to_string(small(rng) % 100) + ',' +
                   std::to_string(small(rng) % 7) + ']';
        });
    out += '}';
    return out;
}

// The text is built once, on first use, and shared by the benchmarks here, so they work on the
// same bytes. Callers take the reference before their timed loop.
const std::string& TableText() {
    static const std::string text = [] {
        // A 1000-row sample gives the average bytes per row, plus 1 so that the division below
        // errs towards fewer rows. If the sample were 400,000 bytes, perRow would be 401 and the
        // table would get 5,242,880 / 401 = 13,074 rows. The size is approximate, since ids grow
        // longer with the row count.
        size_t perRow = MakeTable(1000).size() / 1000 + 1;
        return MakeTable(5 * 1024 * 1024 / perRow);
    }();
    return text;
}

struct Sums {
    int64_t ints = 0;
    double reals = 0;
    size_t textBytes = 0;
    size_t values = 0;
};

// Recurses into arrays and objects and counts containers as values too: {"a":[1,2]} adds 4 to
// values, 3 to ints and 1 to textBytes for the key. The unchecked value_unsafe calls are valid
// only because each case has already established the element's type.
void Walk(simdjson::dom::element e, Sums& s) {
    ++s.values;
    switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
        simdjson::dom::array a = e.get_array().value_unsafe();
        for (auto child : a) Walk(child, s);
        break;
    }
    case simdjson::dom::element_type::OBJECT: {
        simdjson::dom::object o = e.get_object().value_unsafe();
        for (auto m : o) {
            s.textBytes += m.key.size();
            Walk(m.value, s);
        }
        break;
    }
    case simdjson::dom::element_type::INT64: s.ints += e.get_int64().value_unsafe(); break;
    // simdjson reports this type only for integers too large for int64_t. The table's integers
    // stay far below that, so this case serves completeness.
    case simdjson::dom::element_type::UINT64: s.ints += int64_t(e.get_uint64().value_unsafe()); break;
    case simdjson::dom::element_type::DOUBLE: s.reals += e.get_double().value_unsafe(); break;
    case simdjson::dom::element_type::STRING: s.textBytes += e.get_string().value_unsafe().size(); break;
    case simdjson::dom::element_type::BOOL:
    case simdjson::dom::element_type::NULL_VALUE: break;
    }
}

void BM_SimdjsonDomParseAndWalk(benchmark::State& state) {
    const std::string& text = TableText();
    // The parser lives outside the loop so its buffers are reused across iterations. The root
    // element points into those buffers and is valid only until the next parse, so the walk
    // finishes within the same iteration.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root)) {
            state.SkipWithError("parse failed");
            return;
        }
        Sums sums;
        Walk(root, sums);
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonDomParseAndWalk)->Unit(benchmark::kMillisecond);

void BM_ConfigTableParse2Table(benchmark::State& state) {
    const std::string& text = TableText();
    for (auto _ : state) {
        auto table = JsonManager::Parse2Table(std::string_view(text));
        // A missing or empty table ends the run with an error. The reporter ignores such runs, so
        // a failed parse cannot show up as a fast one.
        if (!table || table->Count() == 0) {
            state.SkipWithError("table failed");
            return;
        }
        benchmark::DoNotOptimize(table->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_ConfigTableParse2Table)->Unit(benchmark::kMillisecond);

// One pass over every row reading a few cells, as the table readers of the client do.
void BM_ConfigRowsReadPass(benchmark::State& state) {
    const std::string& text = TableText();
    // Parsed before the loop, so only the row reads are timed.
    auto table = JsonManager::Parse2Table(std::string_view(text));
    for (auto _ : state) {
        int64_t sum = 0;
        for (ConfigRow& row : table->Iterate()) {
            // The column names here must be ones MakeTable writes: int_0 to int_13, text_0 to
            // text_5 and list_0 to list_3. The text and list results are dereferenced directly.
            sum += row.GetInt("id") + row.GetInt("int_3");
            sum += int64_t(row.Get<std::string_view>("text_2")->size());
            sum += int64_t(row.GetList("list_1")->size());
        }
        benchmark::DoNotOptimize(sum);
    }
    // An item is one row, so the reported rate is rows per second, not cells.
    state.SetItemsProcessed(int64_t(state.iterations()) * table->Count());
}
BENCHMARK(BM_ConfigRowsReadPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_SimdjsonDomParseAndWalk", "BM_ConfigTableParse2Table", [](double ratio) {
        char line[160];
        // The text is cached by now, so asking for its size does not build the table again when
        // both benchmarks have run.
        std::snprintf(line, sizeof line, "table size %.2f MB; Parse2Table / simdjson parse+walk = %.2f (goal: at most 1.3)\n",
                      double(TableText().size()) / (1024.0 * 1024.0), ratio);
        return std::string(line);
    });
}
