/*
 * Loads numbered display texts from the string tables into a map keyed by text type and then by
 * id, and answers lookups from memory. SetLanguage fixes the language and refills the map;
 * Instance does this with Default when no instance exists. GetFromFile logs a miss and gives a
 * visible placeholder, while Find reports it silently. Formatting works on a text already looked
 * up, and both ways of formatting share one failure text. Tables are read through ParseConfigRows
 * and its one shared row, so a load must not start inside another such pass.
 */
#include "resources/language_service.h"

#include <exception>

#include "core/debug_log.h"
#include "engine/log.h"
#include "resources/json_manager.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"

std::vector<std::string> LanguageService::Languages = {"Chinese"};
std::string LanguageService::Default = "Chinese";
std::unique_ptr<LanguageService> LanguageService::_instance;

namespace {
struct TypeInfo {
    TextType type;
    const char* name;
    const char* table;
};
// An empty table name marks a type without a string table; its entry still gives the name for
// messages. ReadJosnFiles keeps its own list of types, so a table added here is not loaded until
// its type is added there too.
constexpr TypeInfo kTypes[] = {
    {TextType::INTERFACE, "INTERFACE", "StringConfig_Interface"},
    {TextType::HINT, "HINT", "StringConfig_Hint"},
    {TextType::DESC, "DESC", ""},
    {TextType::BATTLE, "BATTLE", ""},
    {TextType::DIALOGUE, "DIALOGUE", "StringConfig_Dialogue"},
    {TextType::TASK, "TASK", "StringConfig_Task"},
    {TextType::ARENA, "ARENA", ""},
    {TextType::NPC, "NPC", ""},
    {TextType::ZORBEGG, "ZORBEGG", ""},
    {TextType::ITEM, "ITEM", "StringConfig_Item"},
    {TextType::UNIT, "UNIT", "StringConfig_Unit"},
    {TextType::SKILL, "SKILL", "StringConfig_Skill"},
    {TextType::ACTIVITY, "ACTIVITY", "StringConfig_Activity"},
    {TextType::NAME, "NAME", "StringConfig_Name"},
};
// Null for a value outside kTypes; TextTypeName then falls back to the number, so 99 gives "99",
// and TextTypeTable to an empty name.
const TypeInfo* Info(TextType type) {
    for (const TypeInfo& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}
}  // namespace

std::string TextTypeName(TextType type) {
    const TypeInfo* info = Info(type);
    return info ? info->name : std::to_string(int32_t(type));
}

std::string_view TextTypeTable(TextType type) {
    const TypeInfo* info = Info(type);
    return info ? info->table : "";
}

LanguageService& LanguageService::Instance() {
    if (!_instance) {
        // Stored before the tables are read, so a nested Instance call during the load gets this
        // object instead of starting a second load.
        _instance = std::make_unique<LanguageService>();
        _instance->SetLanguage(Default);
    }
    return *_instance;
}

void LanguageService::SetLanguage(const std::string& language) {
    if (std::find(Languages.begin(), Languages.end(), language) == Languages.end())
        engine::Log::Error("Invalid Language " + language);
    // Default follows so that the instance made after Clear starts in the same language. When
    // Instance passes Default itself, this is a plain self-assignment.
    Default = language;
    _language = language;
    ReadJosnFiles();
}

void LanguageService::ReadJosnFiles() {
    // Emptied first, so a table that fails to load leaves no texts of the previous language
    // behind.
    m_StringsByFile = {};
    for (TextType type : {TextType::HINT, TextType::INTERFACE, TextType::DIALOGUE, TextType::TASK, TextType::ITEM, TextType::UNIT,
                          TextType::SKILL, TextType::ACTIVITY, TextType::NAME})
        ReadTextAsset(type, std::string(TextTypeTable(type)));
}

void LanguageService::ReadTextAsset(TextType type, const std::string& tableName) {
    const std::string path = "string/" + tableName;
    auto bytes = ClientFramework::ResourceManager::LoadMultiLngConfigBytes(path);
    // Returning here leaves no entry for the type, so GetFromFile reports the type, not the id, as
    // not found.
    if (!bytes || bytes->empty()) {
        engine::Log::Error("Localization Files Not Found :" + path);
        return;
    }
    // The entry is made before parsing: after a failed parse the type counts as loaded, and the
    // rows read up to that point stay usable.
    auto& table = m_StringsByFile[int32_t(type)];
    table = {};
    try {
        // The range takes over the bytes and reads them at its first step, inside the try, so
        // malformed text ends in the catch below.
        for (ClientFramework::ConfigRow& row : ClientFramework::JsonManager::ParseConfigRows(std::move(*bytes))) {
            int32_t id = row.GetInt("id");
            // Copied into an own string because the next step refills the shared row. A row
            // without a "string" value gives an empty text.
            std::string text(row.Get<std::string_view>("string").value_or(std::string_view()));
            // a repeated id keeps its first text
            if (!table.emplace(id, std::move(text)).second)
                engine::Log::Warning("[LanguageService]repeated id " + std::to_string(id) + " in " + path);
        }
    } catch (const std::exception& ex) {
        engine::Log::Error("[LanguageService]unreadable table " + path + ": " + ex.what());
    }
}

std::optional<std::string> LanguageService::Find(TextType type, int32_t id) const {
    auto table = m_StringsByFile.find(int32_t(type));
    if (table == m_StringsByFile.end()) return std::nullopt;
    auto text = table->second.find(id);
    if (text == table->second.end()) return std::nullopt;
    return text->second;
}

std::string LanguageService::GetFromFile(TextType type, int32_t id) {
    auto table = m_StringsByFile.find(int32_t(type));
    if (table == m_StringsByFile.end()) {
        engine::Log::Warning("Localization Type Not Found : " + TextTypeName(type));
        ResourcesScript::Traceback(false);
        return "ERROR_TEXT";
    }
    auto text = table->second.find(id);
    if (text == table->second.end()) {
        engine::Log::Warning(TextTypeName(type) + " Localization ID Not Found : " + std::to_string(id));
        ResourcesScript::Traceback(false);
        return "ERROR_TEXT";
    }
    return text->second;
}

// After a failed lookup "ERROR_TEXT" itself goes through the formatter like any other text.
std::string LanguageService::GetFromFileWithParam(TextType type, int32_t id, std::span<const engine::text::FormatArg> args) {
    return FormatWithParam(type, id, GetFromFile(type, id), args);
}

std::string LanguageService::FormatWithParam(TextType type, int32_t id, std::string_view text,
                                             std::span<const engine::text::FormatArg> args) {
    std::string error;
    if (auto formatted = engine::text::TryFormatArgs(text, args, &error)) return std::move(*formatted);
    return FormatFailed(type, id, error);
}

std::string LanguageService::FormatWithParam(TextType type, int32_t id, const engine::text::PreparedFormat& text,
                                             std::span<const engine::text::FormatArg> args) {
    std::string error;
    if (auto formatted = text.TryApply(args, &error)) return std::move(*formatted);
    return FormatFailed(type, id, error);
}

// The formatter's reason goes to the log but not into the returned text: HINT with id 7 shows
// "GetFromFileWithParam Error:HINT,7" in red.
std::string LanguageService::FormatFailed(TextType type, int32_t id, const std::string& error) {
    std::string typeName = TextTypeName(type);
    DebugLog::LogErrorFormat("GetFromFileWithParam Error:{0},{1} [{2}]", typeName, id, error);
    return "<color=red>GetFromFileWithParam Error:" + typeName + "," + std::to_string(id) + "</color>";
}

namespace {
// Forgotten instances stay as empty shells: a caller (or a script) still holding one reads
// "ERROR_TEXT" instead of freed memory.
std::vector<std::unique_ptr<LanguageService>>& Retired() {
    static std::vector<std::unique_ptr<LanguageService>> retired;
    return retired;
}
}  // namespace

void LanguageService::Clear() {
    m_StringsByFile = {};
    // A Clear on an already retired instance must not retire the newer one, hence the comparison.
    // Moving the pointer keeps this object alive and leaves _instance null, which makes the next
    // Instance call load again.
    if (_instance.get() == this) Retired().push_back(std::move(_instance));
}

void LanguageService::ClearIfAny() {
    if (_instance) _instance->Clear();
}
