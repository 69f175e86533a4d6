// The harnesses of the client's own readers: launch files, the client configuration bundle, the
// file list and its signature, chat history files, rich-text markup, the bad-word filter and the
// login message receivers.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/settings.h"
#include "engine/signature.h"
#include "engine/text/bad_words.h"
#include "engine/text/utf16.h"
#include "engine/world.h"
#include "fuzz/harness.h"
#include "launch/content_signature.h"
#include "launch/debug_config.h"
#include "launch/launch_config.h"
#include "launch/resource_update_module.h"
#include "login/login_manager.h"
#include "login/notice_config.h"
#include "login/player.h"
#include "net/message_manager.h"
#include "net/packet.h"
#include "widgets/friend_chat_tools.h"
#include "widgets/href_markup.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// A device folder for the process (gone at its exit) with its settings store; in memory where
// the machine has it, since the disk's flush on every rewritten file was most of a run's time.
// Under FUZZ_DEVICE_ROOT when set: the fuzz script removes that folder, since an input that
// crashes ends the process without the exit's clean-up.
const fs::path& Device() {
    // Never destroyed: the exit's clean-up runs after the statics made since it was registered.
    static const fs::path* folder = [] {
        std::error_code ec;
        const char* root = std::getenv("FUZZ_DEVICE_ROOT");
        std::string parent = root && *root ? root : fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string name = parent + "/fuzz-device-XXXXXX";
        // No fallback folder: the exit removes the whole of it.
        if (!::mkdtemp(name.data())) std::abort();
        auto* dir = new fs::path(name);
        engine::DeviceProfile profile;
        profile.persistentDataPath = dir->string();
        profile.dataPath = (*dir / "package").string();
        profile.streamingAssetsPath = (*dir / "package" / "StreamingAssets").string();
        engine::Application::SetProfile(profile);
        engine::Settings::Instance().Open((*dir / "prefs.sqlite").string());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Device(), ec);
        });
        return dir;
    }();
    return *folder;
}

// The bytes as the file at `name` in the device folder; its path.
std::string Put(const std::string& name, std::string_view bytes) {
    fs::path path = Device() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path.string();
}

}  // namespace

bool LaunchFile(const uint8_t* data, size_t size) {
    Engine();
    Device();
    if (size == 0) return false;
    std::string_view text = Text(data + 1, size - 1);
    std::string path = Put("launch/file.json", text);
    switch (data[0] % 5) {
        case 0: {
            PackageConfig packages;
            bool taken = packages.Load(path);
            (void)packages.FindPackage("com.standin.client");
            return taken;
        }
        case 1: {
            GroupConfig groups;
            bool taken = groups.Load(path);
            for (const char* version : {"1.0.0", "2.5", "x"}) (void)groups.FindGroup(version, 1);
            return taken;
        }
        case 2: {
            ServerListConfig& list = ServerListConfig::Instance();
            bool taken = list.Parse(text);
            for (const char* version : {"1.0.0", "1.0.1", "9.9.9.9"})
                (void)(list.InVersion(version) + list.IsLatestVersion(version) + list.ClientVersionNewThenServer(version));
            for (const auto& server : list.GetServerList()) (void)list.GetServerState(server.id);
            return taken;
        }
        case 3: {
            NoticeConfig& notices = NoticeConfig::Instance();
            bool taken = notices.Load(path);
            for (int type = 0; type <= int(NoticeInfoType::Num); ++type) (void)notices.CheckNoticeExist(NoticeInfoType(type));
            notices.Reset();
            return taken;
        }
        default: {
            DebugConfig& switches = DebugConfig::Instance();
            bool taken = switches.Load(path);
            int32_t type = 0;
            std::string first, second;
            (void)switches.GetResLoadingShowBtnState(type, first, second);
            (void)(switches.LoginSceneType() + switches.GetResLoadingShowNextImgTime() + switches.GMViewFlag() +
                   switches.IsOpenInternalPay() + switches.IsThirdPayOpen());
            (void)(switches.GetConfigType() + switches.GetPayDebugValue() + switches.GetPayCallbackUrl());
            switches.ResetForTests();
            return taken;
        }
    }
}

bool ClientConfig(const uint8_t* data, size_t size) {
    Engine();
    Device();
    if (size == 0) return false;
    std::string text(Text(data + 1, size - 1));
    if (data[0] % 2 == 0 && !ResourceUpdateModule::ReadABFile(Put("lua_config_client", text), text)) return false;
    ResourceUpdateModule::ClientValues values;
    bool taken = ResourceUpdateModule::ParseClientConfigFile(text, values);
    if (taken) (void)LaunchVersions::Compare(values.version, "1.0.0", 3);
    return taken;
}

bool FileList(const uint8_t* data, size_t size) {
    Engine();
    Device();
    static const engine::signature::KeyPair key = [] {
        engine::signature::KeyPair pair = engine::signature::Generate();
        engine::Settings::Instance().SetString(ContentSignature::kPublicKeyKey, pair.publicKeyHex);
        return pair;
    }();
    static ResourceUpdateModule* module = new ResourceUpdateModule();  // not on an object: no start-up
    if (size == 0) return false;
    std::string_view rest = Text(data + 1, size - 1);
    size_t zero = rest.find('\0');
    std::string_view list = rest.substr(0, zero);
    std::span<const uint8_t> listBytes(data + 1, list.size());
    std::optional<std::vector<uint8_t>> signature;
    if (data[0] & 1) {
        signature = engine::signature::Sign(listBytes, key.secretKeyHex);
    } else if (zero != std::string_view::npos) {
        signature.emplace(data + 2 + zero, data + size);
    }
    bool taken = ContentSignature::Check(listBytes, signature).empty();
    if ((data[0] & 1) && !taken) std::abort();  // a list the key signed is refused
    module->ReadFileTxt(std::string(list));
    if (std::optional<std::string> version = ContentSignature::ListVersion(list))
        (void)LaunchVersions::Compare(*version, "1.0.0", 3);
    return taken;
}

bool ChatHistory(const uint8_t* data, size_t size) {
    Engine();
    Device();
    static const std::string path = FriendChatTools::GetChatFileName("history.txt", "friend", "player");
    Put("chatcache/player/friend/history.txt", Text(data, size));
    std::string read;
    try {
        read = FriendChatTools::ReadChatHistory(path);
    } catch (const std::exception&) {
        return false;
    }
    // A UTF-16 history becomes valid UTF-8.
    bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (utf16 && engine::text::Utf16ToUtf8(engine::text::Utf8ToUtf16(read)) != read) std::abort();
    return !read.empty();
}

bool Markup(const uint8_t* data, size_t size) {
    std::string_view text = Text(data, size);
    std::vector<Widgets::HrefInfo> links;
    std::string shown = Widgets::ReduceHrefs(text, links);
    int end = 0;
    for (const Widgets::HrefInfo& link : links) {
        if (link.startIndex < end || link.endIndex + 1 < link.startIndex) std::abort();
        end = link.endIndex + 1;
    }
    if (size_t(end) > 4 * engine::text::Utf16Length(shown)) std::abort();
    // Tags lie inside the text, in order, without overlapping.
    size_t after = 0;
    for (const Widgets::QuadTag& tag : Widgets::FindQuadTags(text)) {
        std::string_view whole = text.substr(std::min(tag.pos, text.size()), tag.len);
        if (tag.pos < after || whole.size() != tag.len || !whole.starts_with("<quad name=") || !whole.ends_with(" />")) std::abort();
        after = tag.pos + tag.len;
    }
    after = 0;
    for (auto [pos, len] : Widgets::FindColorTags(text)) {
        if (pos < after || pos + len > size || text.substr(pos, 7) != "color=#") std::abort();
        after = pos + len;
    }
    // Player text keeps no markup that parses.
    std::string neutral = Widgets::NeutraliseMarkup(text);
    std::vector<Widgets::HrefInfo> none;
    Widgets::ReduceHrefs(neutral, none);
    if (!none.empty() || !Widgets::FindQuadTags(neutral).empty()) std::abort();
    return !links.empty() || shown != text;
}

bool BadWords(const uint8_t* data, size_t size) {
    std::string_view input = Text(data, size);
    size_t zero = input.find('\0');
    if (zero == std::string_view::npos) return false;
    std::string_view list = input.substr(0, zero), text = input.substr(zero + 1);
    engine::text::BadWordMatcher matcher;
    std::vector<std::string> words;
    for (size_t at = 0; at <= list.size();) {
        size_t end = std::min(list.find('\n', at), list.size());
        words.emplace_back(list.substr(at, end - at));
        matcher.AddWord(words.back());
        at = end + 1;
    }
    // The automaton against a plain search, ASCII letters folded on both sides.
    std::string folded = engine::text::ToLowerAscii(text);
    bool found = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        return !w.empty() && folded.find(engine::text::ToLowerAscii(w)) != std::string::npos;
    });
    if (matcher.HasBadWord(text) != found) std::abort();
    std::string masked = matcher.Replace(text, U'*');
    if (!found && masked != text) std::abort();
    (void)engine::text::BadWordMatcher::HasNonText(text);
    return found;
}

bool LoginMessage(const uint8_t* data, size_t size) {
    using namespace VoskGame::Network;
    engine::World& world = Engine();
    Device();
    // The handlers of the messages the login and the session receive, with the receivers and a
    // login manager to hear them.
    static const std::vector<uint16_t> ids = [&world] {
        MessageManager::Instance()->OnStart();
        LoginManager::InstallMessageReceivers();
        engine::GameObject::Create("LoginManager")->AddComponent<LoginManager>();
        world.Step(1.0f / 60);
        std::vector<uint16_t> out;
        for (uint32_t id = 0; id <= 0xFFFF; ++id)
            if (PacketHandlerFactory::Find(uint16_t(id))) out.push_back(uint16_t(id));
        return out;
    }();
    if (size == 0 || ids.empty()) return false;
    Player::Self().Init();
    Guild::Self().Init();
    PacketHandlerFactory::Process(ids[data[0] % ids.size()], std::span<const uint8_t>(data + 1, size - 1));
    world.Step(1.0f / 60);
    return true;
}

}  // namespace fuzz
