#pragma once
// The scripts' own text files under the persistent data folder: folder name + "/" + file name
// + ".txt", read and written whole as UTF-8. Names come from the scripts, so every one is
// checked to stay inside the persistent data folder; a refused name is logged and the call
// answers empty (or does nothing).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FileCacheManager {
public:
    static FileCacheManager& Instance();

    // persistent + "/" + folder + "//" + file + ".txt"; creates the folder and an empty file.
    // Empty text for a refused name.
    std::string GetFilePath(std::string_view folderName, std::string_view fileName);
    void DeleteFile(std::string_view folderName, std::string_view fileName);
    // Removes the folder and everything in it; never the data folder itself or anything outside.
    void DeleteFolder(std::string_view folderName);
    // Names of the folders directly inside; nothing when the folder does not exist or is refused.
    std::optional<std::vector<std::string>> GetChildFolders(std::string_view folderName);
    // The file's lines joined without line breaks. A missing file raises std::runtime_error.
    std::string GetContent(std::string_view filePath);
    void WriteContent(std::string_view filePath, std::string_view content);

private:
    std::string GetFilePathWithExt(std::string_view folderName, std::string_view fileName, std::string_view ext);
    static void CreateFolderAndFile(const std::string& folder, const std::string& path);
};
