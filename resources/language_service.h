#pragma once
// The display texts that come with the downloadable content: numbered texts per table type,
// read from the string tables ("string/StringConfig_*") in the language variant the bundle
// manager chose, so the language is decided when the tables are read.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/format.h"

enum class TextType : int32_t {
    INTERFACE = 0,
    HINT = 1,
    DESC = 2,
    BATTLE = 3,
    DIALOGUE = 4,
    TASK = 5,
    ARENA = 6,
    NPC = 7,
    ZORBEGG = 8,
    ITEM = 9,
    UNIT = 10,
    SKILL = 11,
    ACTIVITY = 12,
    NAME = 13,
};
// "INTERFACE", "HINT", ...; the number for a value outside the enumeration.
std::string TextTypeName(TextType type);
// The table read for the type ("StringConfig_Hint"), or empty for the types without one.
std::string_view TextTypeTable(TextType type);

class LanguageService {
public:
    LanguageService() = default;

    // The single instance, made (reading every table) on first use and after Clear.
    static LanguageService& Instance();
    static std::vector<std::string> Languages;
    static std::string Default;

    const std::string& Language() const { return _language; }
    // An unknown name is logged and used all the same; Default follows; every table is read again.
    void SetLanguage(const std::string& language);

    // The text, or "ERROR_TEXT" (logged with the script call stack).
    std::string GetFromFile(TextType type, int32_t id);
    // The default text is accepted and not used: a missing text is still "ERROR_TEXT".
    std::string GetFromFile(TextType type, int32_t id, const std::string& defaultText) {
        (void)defaultText;
        return GetFromFile(type, id);
    }
    // The text as a composite format ({0}, {1}, ...) of the arguments; a format failure gives
    // "<color=red>GetFromFileWithParam Error:{type},{id}</color>" (logged).
    std::string GetFromFileWithParam(TextType type, int32_t id, std::span<const engine::text::FormatArg> args);
    template <class... A>
    std::string GetFromFileWithParam(TextType type, int32_t id, const A&... args) {
        return FormatWithParam(type, id, GetFromFile(type, id), args...);
    }
    // GetFromFileWithParam on the text GetFromFile(type, id) gave: a caller formatting one text
    // many times looks it up once.
    static std::string FormatWithParam(TextType type, int32_t id, std::string_view text,
                                       std::span<const engine::text::FormatArg> args);
    template <class... A>
    static std::string FormatWithParam(TextType type, int32_t id, std::string_view text, const A&... args) {
        const engine::text::FormatArg list[] = {engine::text::FormatArg(args)..., engine::text::FormatArg(0)};
        return FormatWithParam(type, id, text, std::span<const engine::text::FormatArg>(list, sizeof...(A)));
    }
    // The same with the text taken apart once, for a text formatted many times over.
    static std::string FormatWithParam(TextType type, int32_t id, const engine::text::PreparedFormat& text,
                                       std::span<const engine::text::FormatArg> args);
    template <class... A>
    static std::string FormatWithParam(TextType type, int32_t id, const engine::text::PreparedFormat& text, const A&... args) {
        const engine::text::FormatArg list[] = {engine::text::FormatArg(args)..., engine::text::FormatArg(0)};
        return FormatWithParam(type, id, text, std::span<const engine::text::FormatArg>(list, sizeof...(A)));
    }
    // The text without any logging; nothing when the table or the id is missing.
    std::optional<std::string> Find(TextType type, int32_t id) const;

    // Forgets the single instance; the next Instance reads the tables as they are then.
    void Clear();
    // Forgets the instance if there is one, without making it first.
    static void ClearIfAny();

    void ReadJosnFiles();
    void ReadTextAsset(TextType type, const std::string& tableName);

    const std::map<int32_t, std::map<int32_t, std::string>>& StringsByFile() const { return m_StringsByFile; }

private:
    // The error text a failed format gives, logged.
    static std::string FormatFailed(TextType type, int32_t id, const std::string& error);
    static std::unique_ptr<LanguageService> _instance;
    std::map<int32_t, std::map<int32_t, std::string>> m_StringsByFile;
    std::string _language;
};
