// Building and serialising the 16-member role report as an attribute map against an ordered
// JSON dump of the same members, compact and with ill-formed text replaced as the report's is;
// the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bench/resources/ratio_reporter.h"
#include "device/vosk_sdk_mgr.h"

namespace {

constexpr const char* kMembers[][2] = {
    {"data_type", "1"},         {"user_id", "10001"},    {"user_name", "desktop"},       {"session_id", "abcdefgh"},
    {"server_id", "12"},        {"server_name", "Zone"}, {"role_id", "123456789"},       {"role_name", "Hero"},
    {"role_level", "31"},       {"role_levelup_time", "1700000000"}, {"role_create_time", "1600000000"},
    {"role_power", "9000"},     {"vip_level", "3"},      {"party_name", "Guild"},        {"saved_balance", "500"}};

void BM_OrderedJsonDump(benchmark::State& state) {
    int counter = 0;
    for (auto _ : state) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["data_ins_key"] = std::to_string(counter++);
        for (const auto& [name, value] : kMembers) j[name] = value;
        benchmark::DoNotOptimize(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
}
BENCHMARK(BM_OrderedJsonDump);

void BM_RoleReport(benchmark::State& state) {
    for (auto _ : state) {
        VoskSDKMgr::VoskBaseData data;
        for (const auto& [name, value] : kMembers) data.SetData(name, value);
        benchmark::DoNotOptimize(data.DataToString());
    }
}
BENCHMARK(BM_RoleReport);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_OrderedJsonDump", "BM_RoleReport", [](double r) {
        return "sdk: building and serialising the 16-member role report takes " + std::to_string(r) +
               " x an ordered JSON dump of the same members (goal <= 1.5)\n";
    });
}
