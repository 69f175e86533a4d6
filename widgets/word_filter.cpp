/*
 * Ties the word table to the matcher: loading rebuilds the matcher from scratch, and the queries
 * forward to it when it exists. A process reset, hooked up at static initialisation, drops it
 * again.
 */
#include "widgets/word_filter.h"

#include <exception>

#include "engine/log.h"
#include "engine/world.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

namespace {
// A run of the engine starts without words, as the launch cycle does.
[[maybe_unused]] const bool g_filterReset = engine::World::AddProcessReset([] { WordFilter::Instance().Release(); });
}  // namespace

WordFilter& WordFilter::Instance() {
    static WordFilter instance;
    return instance;
}

bool WordFilter::Initialize() {
    // Replaced before the table is read, so words of an earlier load are gone even when this one
    // fails.
    fastFilter = std::make_unique<engine::text::BadWordMatcher>();
    try {
        auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes(kConfigPath);
        // Thrown so that a missing table takes the same logged path as one that fails to parse.
        if (!bytes || bytes->empty()) throw std::runtime_error("the table " + kConfigPath + " is missing or empty");
        for (ClientFramework::ConfigRow& row : ClientFramework::JsonManager::ParseConfigRows(std::move(*bytes)))
            fastFilter->AddWord(row.Get<std::string_view>("string").value_or(std::string_view()));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[WordFilter] ") + e.what());
        return false;
    }
    return true;
}

bool WordFilter::HasFilterWord(std::string_view text) const { return fastFilter && fastFilter->HasBadWord(text); }

std::string WordFilter::Filter(std::string_view text, char32_t mask) const {
    return fastFilter ? fastFilter->Replace(text, mask) : std::string(text);
}

// A static call on the matcher class, so it works before Initialize and after Release.
bool WordFilter::HasNontext(std::string_view text) const { return engine::text::BadWordMatcher::HasNonText(text); }
