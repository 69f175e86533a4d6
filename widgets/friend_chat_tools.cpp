/*
 * Keeps chat histories and gm configuration files in two folder trees, and confines paths to them.
 * Names are turned into paths by Join, one checked component after another, while complete paths
 * handed in by callers go through CheckInside before the disk is touched. Both ways report a
 * refusal by throwing through Refuse. The functions that hand out a file path also create the
 * folder and an empty file, so a caller can read it straight away.
 */
#include "widgets/friend_chat_tools.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/application.h"
#include "engine/object.h"
#include "engine/path.h"
#include "engine/text/utf16.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& op, const std::string& what) {
    throw std::runtime_error("[FriendChatTools." + op + "] refused: " + what);
}

// base + "/" + each name, every one through the checked join.
std::string Join(const std::string& op, std::string base, std::initializer_list<const std::string*> names) {
    for (const std::string* name : names) {
        // Each name is checked against the folder reached so far, so a later name cannot climb out
        // of an earlier one.
        std::optional<std::string> joined = engine::SafeJoin(base, *name);
        if (!joined) Refuse(op, "the name \"" + *name + "\"");
        base = std::move(*joined);
    }
    return base;
}

bool Inside(const fs::path& path, const std::string& root) {
    std::error_code ec;
    // weakly_canonical resolves links and dot-dot parts yet accepts a path whose end does not
    // exist, which CreateFolderAndFile needs.
    fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec) return false;
    fs::path r = fs::weakly_canonical(fs::absolute(root), ec);
    if (ec) return false;
    // Compared by whole components, so with a root of /data/chatcache the path /data/chatcache2/a
    // is outside, and /data/chatcache/../x becomes /data/x and is outside too. The root itself
    // does not count as inside.
    auto [rootEnd, pathAt] = std::mismatch(r.begin(), r.end(), p.begin(), p.end());
    return rootEnd == r.end() && pathAt != p.end();  // strictly below the root
}

// Paths the scripts hand back must lie inside the chat cache or the gm configuration folder.
void CheckInside(const std::string& op, const std::string& path) {
    // Lying under either of the two roots is enough.
    if (!Inside(path, FriendChatTools::ChatCacheRoot()) && !Inside(path, FriendChatTools::GmConfigRoot()))
        Refuse(op, "the path \"" + path + "\" lies outside the chat cache");
}

void MakeFolderAndFile(const fs::path& folder, const fs::path& file) {
    fs::create_directories(folder);
    // An existing file is not opened, so its content stays; a missing one is created empty.
    if (!fs::exists(file)) {
        std::ofstream out(file, std::ios::binary);
        if (!out) throw std::runtime_error("[FriendChatTools] cannot create " + file.string());
    }
}

std::string Utf16ToUtf8(const std::string& bytes, size_t from, bool bigEndian) {
    std::u16string units;
    // Two bytes make one unit, and a lone last byte is dropped.
    for (size_t i = from; i + 1 < bytes.size(); i += 2) {
        // Taken through uint8_t first, because a signed char of 0x80 or more would spread its sign
        // into the high byte. Little-endian 41 00 gives 0x0041; big-endian 00 41 gives the same.
        auto a = char16_t(uint8_t(bytes[i])), b = char16_t(uint8_t(bytes[i + 1]));
        units.push_back(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return engine::text::Utf16ToUtf8(units);
}

}  // namespace

std::string FriendChatTools::ChatCacheRoot() { return engine::JoinPath(engine::Application::persistentDataPath(), "chatcache"); }

std::string FriendChatTools::GmConfigRoot() {
    // weakly_canonical in Inside folds the doubled slash, so comparisons are not affected by it.
    if (IsEditor()) return engine::Application::dataPath() + "/ClientFramework/Config/" + "/client";
    return engine::Application::persistentDataPath() + "/gm/Config";
}

std::string FriendChatTools::GetChatFileName(const std::string& fileName, const std::string& chatFolder, const std::string& playerFolder) {
    std::string folder = Join("GetChatFileName", ChatCacheRoot(), {&playerFolder, &chatFolder});
    std::string file = Join("GetChatFileName", folder, {&fileName});
    MakeFolderAndFile(folder, file);
    return file;
}

std::string FriendChatTools::GetListFileName(const std::string& playerFolder) {
    std::string folder = Join("GetListFileName", ChatCacheRoot(), {&playerFolder});
    std::string file = engine::JoinPath(folder, "listcache.txt");
    MakeFolderAndFile(folder, file);
    return file;
}

void FriendChatTools::CreateFolderAndFile(const std::string& folderPath, const std::string& filePath) {
    // Both paths are checked before anything is created, so a refused file leaves no folder
    // behind.
    CheckInside("CreateFolderAndFile", folderPath);
    CheckInside("CreateFolderAndFile", filePath);
    MakeFolderAndFile(folderPath, filePath);
}

std::string FriendChatTools::ReadChatHistory(const std::string& filePath) {
    CheckInside("ReadChatHistory", filePath);
    std::ifstream in(filePath, std::ios::binary);
    if (!in) throw std::runtime_error("[FriendChatTools.ReadChatHistory] cannot open " + filePath);
    // The text as written, line breaks included: joined without them, every history of more
    // than one line would come back changed.
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string bytes = buf.str();
    // The byte order mark picks the decoding and is left out of the result: FF FE is
    // little-endian, FE FF big-endian. Without a mark the bytes are returned unchanged.
    if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes, 2, false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes, 2, true);
    return bytes;
}

void FriendChatTools::WriteChatHistory(const std::string& filePath, const std::string& content) {
    CheckInside("WriteChatHistory", filePath);
    std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("[FriendChatTools.WriteChatHistory] cannot open " + filePath);
    out.write(content.data(), std::streamsize(content.size()));
    // Flushed before the test, so that an error in writing out buffered data is reported as well.
    out.flush();
    if (!out) throw std::runtime_error("[FriendChatTools.WriteChatHistory] cannot write " + filePath);
}

std::optional<std::vector<std::string>> FriendChatTools::GetAllChatFolder() {
    fs::path root = ChatCacheRoot();
    // No cache folder gives nullopt, while an empty one gives an empty list. The order of the
    // names is whatever the directory iterator yields.
    if (!fs::is_directory(root)) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    return names;
}

void FriendChatTools::DeleteFolderByName(const std::string& name) {
    // The name "all" is reserved: it removes the cache root itself, which GetChatFileName and
    // GetListFileName create again when needed.
    fs::path target = name == "all" ? fs::path(ChatCacheRoot()) : fs::path(Join("DeleteFolderByName", ChatCacheRoot(), {&name}));
    if (!fs::exists(target)) return;
    fs::remove_all(target);
}

void FriendChatTools::DeleteAllChilds(engine::GameObject* node) {
    if (!node) return;
    for (engine::Transform* child : node->transform()->children()) engine::Destroy(child->gameObject());
}

std::string FriendChatTools::GetGmFilePath(const std::string& fileName) {
    std::string root = GmConfigRoot();
    std::string file = Join("GetGmFilePath", root, {&fileName});
    // The folder comes from the joined path, not from root, so it is the one that directly holds
    // the file.
    MakeFolderAndFile(fs::path(file).parent_path(), file);
    return file;
}

bool FriendChatTools::IsEditor() { return engine::Application::isEditor(); }
