#pragma once
// The launcher texts built into the client in four languages, and the launcher language: the
// one language name the whole client treats as current. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class StringConst {
public:
    using Table = std::map<int32_t, std::string>;

    static const std::map<std::string, Table>& LanguageDict();
    static constexpr const char* Default = "English";
    static constexpr const char* CSLanguageTypeFileName = "CSLangType";

    // The text of the id in the current language (English when that language has no table);
    // nothing for an unknown id.
    static std::optional<std::string> GetText(int32_t id);
    // The current language, chosen first when not chosen yet.
    static const std::string& GetNowLanguage();
    // The allowed languages as read, without choosing; nothing before a choice and after Reset.
    static const std::optional<std::vector<std::string>>& CSLanguageTypeList() { return m_CSLanguageTypeList; }
    static void ReadCSLanguageType();
    static void Reset();

private:
    static std::string m_NowLanguage;
    static std::string m_CSLanguageTypeStr;
    static std::optional<std::vector<std::string>> m_CSLanguageTypeList;
};
