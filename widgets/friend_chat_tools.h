#pragma once
// The scripts' file store for chat history under the persistent data folder P:
// P/chatcache/<player>/listcache.txt and P/chatcache/<player>/<chat>/<file>, plus the path of a
// development configuration file. Names come from scripts and server data and go through the
// checked join; the readers and writers take only paths inside P/chatcache/ or the gm folder.
// Refused names and file-system failures throw (the binding hands them to the script as errors)
// and touch nothing.
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

class FriendChatTools {
public:
    static std::string GetChatFileName(const std::string& fileName, const std::string& chatFolder, const std::string& playerFolder);
    static std::string GetListFileName(const std::string& playerFolder);
    static void CreateFolderAndFile(const std::string& folderPath, const std::string& filePath);
    // The file's text as written (line breaks kept), without a byte-order mark.
    static std::string ReadChatHistory(const std::string& filePath);
    static void WriteChatHistory(const std::string& filePath, const std::string& content);
    // Folder names directly under P/chatcache/; nothing when that folder does not exist.
    static std::optional<std::vector<std::string>> GetAllChatFolder();
    // "all": the whole chat cache; otherwise that player folder.
    static void DeleteFolderByName(const std::string& name);
    static void DeleteAllChilds(engine::GameObject* node);
    static std::string GetGmFilePath(const std::string& fileName);
    static bool IsEditor();

    static std::string ChatCacheRoot();  // P + "/chatcache"
    static std::string GmConfigRoot();   // where GetGmFilePath puts files
};
