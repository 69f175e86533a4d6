/*
 * Chooses the launcher language once and serves built-in texts in it. GetText asks GetNowLanguage,
 * which runs ReadCSLanguageType while no language is set. That choice takes the saved language
 * first, then the system language, and accepts either only if the list in the text asset names it;
 * otherwise the first listed name wins. The result stays in static members until Reset, so a
 * setting saved later has no effect before then.
 */
#include "core/string_const.h"

#include <algorithm>
#include <exception>

#include "core/player_prefs.h"
#include "core/service_hooks.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/text/format.h"

// Empty means no language has been chosen yet, and GetNowLanguage relies on that to decide whether
// to read again.
std::string StringConst::m_NowLanguage;
std::string StringConst::m_CSLanguageTypeStr;
std::optional<std::vector<std::string>> StringConst::m_CSLanguageTypeList;

const std::map<std::string, StringConst::Table>& StringConst::LanguageDict() {
    // Built on the first call and kept for the whole run. The keys must match the names used in
    // the asset and in the saved setting. The English entry must stay, because GetText falls back
    // to it without checking that it was found. Texts are returned with their placeholders, so the
    // argument order must agree across the languages.
    static const std::map<std::string, Table> dict = {
    {"Chinese",
     {
      {101, "客户端版本号不匹配或者找不到渠道号:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
      {102, "当前无网络，请检查您的网络设置！"},
      {103, "加载服务器列表失败，请重新尝试!"},
      {104, "连接服务器中..."},
      {105, "加载{0}失败，请重新尝试!"},
      {106, "确定"},
      {107, "取消"},
      {108, "不能更新资源,是否重试?"},
      {109, "清除缓存"},
      {110, "是否清除本地缓存??"},
      {201, "更新资源文件..."},
      {202, "更新配置文件({0})"},
      {203, "首次进入游戏需生成本地缓存，将消耗一定时间，请耐心等待..."},
      {204, "获取差异文件列表..."},
      {205, "加载资源中..."},
      {206, "首次进入游戏,资源解压中,此过程不消耗流量,请耐心等待..."},
      {207, "数据加载中..."},
      {208, "加载文件失败,请尝试重新下载客户端!"},
      {209, "Facebook"},
      {210, "其他下载方式"},
      {301, "检测到 {0:0.00}MB 补丁更新\n请在WIFI环境下载!"},
      {302, "强制更新公告"},
      {303, "您的客户端版本太旧了,请更新最新版本!\n当前客户端版本号[{0}],服务器版本号[{1}-{2}]"},
      {304, "前往更新"},
     }},
    {"English",
     {
      {101, "The client version number does not match or the channel number is not found:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
      {102, "No Internet connection! Please check your network settings."},
      {103, "Failed to load the server list. Please try again!"},
      {104, "Connecting..."},
      {105, "Failed to load {0}. Please try again!"},
      {106, "CONFIRM"},
      {107, "CANCEL"},
      {108, "Can't update, try again please?"},
      {109, "Clear Cache"},
      {110, "Clear local cache or not?"},
      {201, "Updating resource file..."},
      {202, "Updating configuration file ({0})"},
      {203, "The first time you enter the game you need to generate a local cache, it will take some time, please be patient."},
      {204, "Get the difference file list..."},
      {205, "Loading..."},
      {206, "First time entering game, unzipping files, this process will take a while, please be patient..."},
      {207, "Loading data..."},
      {208, "Loading file failed, please try to download client again."},
      {209, "Facebook"},
      {210, "Other\nDownloads"},
      {301, "{0:0.00}MB file need to be updated\nplease make sure to have WIFI"},
      {302, "Mandatory update notification"},
      {303, "The current version is out of date, please update the newest version.\nCurrent client version [{0}],server version [{1}-{2}]"},
      {304, "UPDATE"},
     }},
    {"ChineseTraditional",
     {
      {101, "用戶端版本號不匹配或者找不到管道號:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
      {102, "當前無網路，請檢查您的網路設置！"},
      {103, "載入伺服器列表失敗，請重新嘗試!"},
      {104, "連接伺服器中..."},
      {105, "載入{0}失敗，請重新嘗試!"},
      {106, "確定"},
      {107, "取消"},
      {108, "不能更新資源,是否重試?"},
      {109, "清除緩存"},
      {110, "是否清除本地緩存??"},
      {201, "更新資源檔..."},
      {202, "更新設定檔({0})"},
      {203, "首次進入遊戲需生成本地緩存，將消耗一定時間，請耐心等待..."},
      {204, "獲取差異文件列表..."},
      {205, "載入資源中..."},
      {206, "首次進入遊戲,資源解壓中,此過程不消耗流量,請耐心等待..."},
      {207, "數據載入中..."},
      {208, "載入檔失敗,請嘗試重新下載用戶端!"},
      {209, "Facebook"},
      {210, "其他下載方式"},
      {301, "檢測到 {0:0.00}MB 補丁更新\n請在WIFI環境下載!"},
      {302, "強制更新公告"},
      {303, "您的用戶端版本太舊了,請更新最新版本!\n當前用戶端版本號[{0}],伺服器版本號[{1}-{2}]"},
      {304, "前往更新"},
     }},
    {"Korean",
     {
      {101, "클라이언트 버전 오류:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
      {102, "네트워크 오류，네트워크를 다시 확인해주세요！"},
      {103, "서버 로딩 실패，다시 시도해주세요!"},
      {104, "서버 연결 중..."},
      {105, "{0} 로딩 실패，다시 시도해주세요!"},
      {106, "확인"},
      {107, "취소"},
      {108, "업데이트 실패,다시 시도하시겠습니까?"},
      {109, "캐시 삭제"},
      {110, "캐시를 삭제하시겠습니까??"},
      {201, "파일 업데이트 중..."},
      {202, "리소스 업데이트 중({0})"},
      {203, "첫 실행 데이터를 내려받고 있습니다，다소 시간이 소요됩니다, 잠시만 기다려주세요..."},
      {204, "리소스 파일 로딩 중..."},
      {205, "리소스 로딩 중..."},
      {206, "리소스를 로딩하고 있습니다, 해당 과정에서 데이터가 소모되지 않습니다!"},
      {207, "데이터 로딩 중..."},
      {208, "파일 로딩 실패,게임을 다시 다운로드해주세요!"},
      {209, "페이스북"},
      {210, "기타 다운로드 방법"},
      {301, " {0:0.00}MB 업데이트 파일이 확인되었습니다.\nWIFI환경에서 이용해주세요!"},
      {302, "업데이트 알림"},
      {303, "현제 버전이 낮아 게임을 이용할 수 없습니다,최신 버전으로 다운로드해주세요!\n클라이언트 버전 [{0}],서버 버전 [{1}-{2}]"},
      {304, "업데이트"},
     }},
    };
    return dict;
}

namespace {

// "LanguageType" of the JSON object stored (as a JSON string) under "GameSetting".
std::string SavedLanguage() {
    auto& hook = CoreServiceHooks::Get().savedLanguage;
    // An installed hook decides alone, even when its answer is empty. It runs outside the try
    // block, so an exception from it reaches the caller.
    if (hook) return hook();
    try {
        auto stored = PlayerPrefsX::Get("GameSetting");
        if (!stored || !stored->is_string()) return {};
        // The setting is encoded twice, so it takes a second parse: Get yields the text
        // {"LanguageType":"Korean"}, and parsing that yields the object whose member is Korean.
        auto setting = PlayerPrefsX::Json::parse(stored->get<std::string>());
        auto it = setting.find("LanguageType");
        return it != setting.end() && it->is_string() ? it->get<std::string>() : std::string();
    } catch (const std::exception&) {
        // Malformed JSON at either level counts as no saved language, which lets the choice go on
        // to the system language.
        return {};
    }
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

void StringConst::ReadCSLanguageType() {
    const std::string saved = SavedLanguage();
    // Set before the asset is loaded, so a saved language stays current even when the asset is
    // missing. With nothing saved the name stays empty, and the next GetNowLanguage tries again.
    m_NowLanguage = saved;

    auto* asset = engine::Resources::Load<engine::TextAsset>(CSLanguageTypeFileName);
    if (!asset) {
        engine::Log::Error(engine::text::Format("Resources.Load Error : can't find CSLanguageTypeFileName[{0}]", CSLanguageTypeFileName));
        return;
    }
    const std::string text = asset->text();
    m_CSLanguageTypeStr = ClientFramework::TrimBlanks(text);
    std::vector<std::string> list;
    for (std::string_view name : ClientFramework::SplitText(m_CSLanguageTypeStr, ';')) list.emplace_back(name);
    m_CSLanguageTypeList = list;

    if (!saved.empty()) {
        if (!Contains(list, saved)) {
            engine::Log::Error(engine::text::Format(
                "[StringConst] m_NowLanguage[{0}] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[{1}]",
                saved, list[0]));
            // The order of names in the asset matters. With "English;Korean" listed and French
            // saved, English becomes current; the saved setting itself is not changed.
            m_NowLanguage = list[0];
        }
        return;
    }
    engine::SystemLanguage system = engine::Application::systemLanguage();
    // Simplified Chinese is renamed to match its key in LanguageDict. Other system languages keep
    // the engine's name and must be listed under it.
    std::string systemName = system == engine::SystemLanguage::ChineseSimplified ? std::string("Chinese")
                                                                                  : std::string(engine::SystemLanguageName(system));
    // The asset's list decides here, not LanguageDict, so a language without built-in texts can
    // become current.
    if (Contains(list, systemName)) {
        m_NowLanguage = systemName;
        return;
    }
    m_NowLanguage = list[0];
    engine::Log::Error(engine::text::Format(
        "[StringConst] systemLanguage[{0}] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[{1}]",
        systemName, m_NowLanguage));
}

const std::string& StringConst::GetNowLanguage() {
    if (m_NowLanguage.empty()) ReadCSLanguageType();
    return m_NowLanguage;
}

std::optional<std::string> StringConst::GetText(int32_t id) {
    const std::string& language = GetNowLanguage();
    const auto& dict = LanguageDict();
    auto table = dict.find(language);
    if (table == dict.end()) {
        engine::Log::Warning(engine::text::Format("找不到语言配置：{0},使用默认语言配置:{1}", language, Default));
        // Only the text falls back, not the language. If French is current, id 106 gives "CONFIRM"
        // while GetNowLanguage still returns French, and the warning is logged on each such call.
        table = dict.find(Default);
    }
    auto text = table->second.find(id);
    // An id missing from the chosen table is not looked up in English, so a new id has to be added
    // to all four tables.
    if (text == table->second.end()) return std::nullopt;
    return text->second;
}

void StringConst::Reset() {
    // Clearing the name is what makes the next GetNowLanguage choose afresh. References returned
    // by GetNowLanguage earlier point at this same string and see it change.
    m_NowLanguage.clear();
    m_CSLanguageTypeStr.clear();
    m_CSLanguageTypeList.reset();
}
