/*
 * Creates, reads, writes, lists and deletes files on behalf of scripts. Methods that take a folder
 * name or path first pass it through the Checked helpers, which ask engine::lua::CheckScriptPath
 * for read or write access and log a refusal. A refusal gives an empty result or an early return,
 * whereas failing to create, open or write a file throws std::runtime_error.
 */
#include "core/file_cache_manager.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/lua/script_files.h"
#include "engine/path.h"
#include "engine/text/format.h"

namespace fs = std::filesystem;

namespace {

using engine::lua::FileAccess;

// The normalised absolute path when scripts may reach it that way (the device folder; the
// cached content and the package read-only).
std::optional<fs::path> Reachable(const fs::path& candidate, FileAccess access) {
    std::optional<std::string> path = engine::lua::CheckScriptPath(candidate.string(), access);
    if (!path) return std::nullopt;
    return fs::path(*path);
}

std::optional<fs::path> CheckedFolder(std::string_view folderName, FileAccess access, const char* operation) {
    auto joined = engine::SafeJoin(engine::Application::persistentDataPath(), folderName);
    // The join can yield nothing, and then there is no path to test, so Reachable is skipped.
    // Otherwise the script rule for the requested access decides; both kinds of refusal end in the
    // same log message.
    std::optional<fs::path> inside = joined ? Reachable(*joined, access) : std::nullopt;
    if (!inside)
        engine::Log::Error(engine::text::Format("FileCacheManager.{0}: refused folder name [{1}]", operation, folderName));
    return inside;
}

bool CheckedFileName(std::string_view fileName, const char* operation) {
    // The name must be a single path component, so "a/b" is refused even where it would pass as a
    // relative name.
    if (engine::IsSafeRelativeName(fileName) && fileName.find('/') == std::string_view::npos) return true;
    engine::Log::Error(engine::text::Format("FileCacheManager.{0}: refused file name [{1}]", operation, fileName));
    return false;
}

std::optional<fs::path> CheckedFilePath(std::string_view filePath, FileAccess access, const char* operation) {
    std::optional<fs::path> inside;
    // Backslashes and the empty path are refused before the access rule is asked.
    if (filePath.find('\\') == std::string_view::npos && !filePath.empty()) inside = Reachable(fs::path(filePath), access);
    if (!inside) engine::Log::Error(engine::text::Format("FileCacheManager.{0}: refused path [{1}]", operation, filePath));
    return inside;
}

}  // namespace

FileCacheManager& FileCacheManager::Instance() {
    static FileCacheManager instance;
    return instance;
}

std::string FileCacheManager::GetFilePath(std::string_view folderName, std::string_view fileName) {
    return GetFilePathWithExt(folderName, fileName, ".txt");
}

std::string FileCacheManager::GetFilePathWithExt(std::string_view folderName, std::string_view fileName, std::string_view ext) {
    if (!CheckedFolder(folderName, FileAccess::Write, "GetFilePath") || !CheckedFileName(fileName, "GetFilePath")) return {};
    std::string folder = engine::text::Format("{0}/{1}/", engine::Application::persistentDataPath(), folderName);
    // The folder text already ends in a slash, so the returned path has two: "/data", "save", "a"
    // and ".txt" give "/data/save//a.txt". The file system reads them as one, but a text
    // comparison does not.
    std::string path = engine::text::Format("{0}/{1}{2}", folder, fileName, ext);
    CreateFolderAndFile(folder, path);
    return path;
}

void FileCacheManager::CreateFolderAndFile(const std::string& folder, const std::string& path) {
    std::error_code ec;
    // create_directories also makes missing parents and clears ec on success, so an error left
    // after this line means the folder could not be made.
    if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create " + folder + ": " + ec.message());
    // Opening an ofstream this way empties an existing file, so it is done only when the path is
    // absent.
    if (!fs::exists(path, ec)) {
        std::ofstream created(path, std::ios::binary);
        if (!created) throw std::runtime_error("cannot create " + path);
    }
}

void FileCacheManager::DeleteFile(std::string_view folderName, std::string_view fileName) {
    auto folder = CheckedFolder(folderName, FileAccess::Write, "DeleteFile");
    if (!folder || !CheckedFileName(fileName, "DeleteFile")) return;
    // The extension is fixed, so a file made by GetFilePathWithExt with another one is not
    // matched. A missing file is no error.
    fs::path path = *folder / (std::string(fileName) + ".txt");
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

void FileCacheManager::DeleteFolder(std::string_view folderName) {
    auto folder = CheckedFolder(folderName, FileAccess::Write, "DeleteFolder");
    if (!folder) return;
    std::error_code ec;
    // remove_all does not follow symbolic links, so nothing outside the folder goes.
    if (fs::is_directory(fs::symlink_status(*folder, ec))) fs::remove_all(*folder, ec);
    if (ec) engine::Log::Error("FileCacheManager.DeleteFolder: " + folder->string() + ": " + ec.message());
}

std::optional<std::vector<std::string>> FileCacheManager::GetChildFolders(std::string_view folderName) {
    auto folder = CheckedFolder(folderName, FileAccess::Read, "GetChildFolders");
    std::error_code ec;
    // nullopt means refused or not a directory; a folder without subfolders gives an empty vector
    // instead.
    if (!folder || !fs::is_directory(*folder, ec)) return std::nullopt;
    std::vector<std::string> names;
    // Visits direct children only, in an unspecified order. If the folder cannot be opened, the
    // error_code form yields an end iterator and the loop does not run.
    for (const auto& entry : fs::directory_iterator(*folder, ec))
        if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
    return names;
}

std::string FileCacheManager::GetContent(std::string_view filePath) {
    auto path = CheckedFilePath(filePath, FileAccess::Read, "GetContent");
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw std::runtime_error("Could not find file '" + std::string(filePath) + "'.");
    std::string joined, line;
    bool first = true;
    // getline drops each "\n" and the next line a trailing "\r", and nothing takes their place, so
    // "a\r\nb\n" returns "ab".
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Strips a UTF-8 byte order mark, which can only open the file, hence the first flag.
        // compare accepts a line shorter than three bytes and simply finds no match.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        joined += line;
    }
    return joined;
}

void FileCacheManager::WriteContent(std::string_view filePath, std::string_view content) {
    auto path = CheckedFilePath(filePath, FileAccess::Write, "WriteContent");
    if (!path) return;
    // Replaces the old content. An ofstream creates a missing file but not a missing folder, so
    // the parent must exist.
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    // Flushing before the test brings buffered write errors into the stream state. A failed open
    // shows up there too, since writing to a failed stream does nothing.
    out.flush();
    if (!out) throw std::runtime_error("cannot write '" + std::string(filePath) + "'");
}
