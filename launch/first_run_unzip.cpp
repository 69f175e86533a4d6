// The first-run unzip of zip mode: "zipinfo.txt", the first-run test and the unpacking of the
// packaged archives into the cache, a fixed number of entries per frame.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/zip_archive.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/settings.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"

using engine::Log;
namespace fs = std::filesystem;
using ClientFramework::AppConst;

namespace {

bool IsAndroid() { return engine::Application::platform() == engine::RuntimePlatform::Android; }

// A plain read of a file of the package (the package is read as files on this host).
std::vector<uint8_t> ReadPackageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string_view Trim(std::string_view s) { return ClientFramework::TrimBlanks(s); }

}  // namespace

ResourceUpdateModule::ZipInfo ResourceUpdateModule::ReadZipInfoFile(const std::string& text, int32_t startCount) {
    ZipInfo info;
    info.count = startCount;
    auto lines = ClientFramework::SplitText(text, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (i == 0) {
            try {
                info.count = ClientFramework::Util::ParseInt32(line);
            } catch (const std::exception&) {
                Log::Error("Read zipInfoFile Error 0");
                info.count = 0;
            }
            if (info.count == 0) break;  // loose bundles: nothing more to read
        } else if (i == 1) {
            try {
                info.totalSize = ClientFramework::Util::ParseInt32(line);
            } catch (const std::exception&) {
                Log::Error("Read zipInfoFile Error 1");
            }
        } else if (!line.empty()) {
            info.archives.emplace_back(line);
        }
    }
    return info;
}

bool ResourceUpdateModule::ZippedPackage() {
    // asked before any update component has taken the platform name
    auto bytes = ReadPackageFile(SPath_Url() + AssetBundles::Utility::GetPlatformName() + "/zipinfo.txt");
    return !bytes.empty() && ReadZipInfoFile(std::string(bytes.begin(), bytes.end()), -1).count != 0;
}

engine::Task ResourceUpdateModule::PrepareZippedContent(std::function<void()> then) {
    if (CheckIsFirstRun()) co_await UnZipAllFilesToDPath();
    ReadDPathVersinFile();
    LoadDPathABManifestFile();
    if (then) then();
}

engine::Task ResourceUpdateModule::DecryptAllFilesToDPath() {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(PackagedPlatformFolder(), ec))
        if (e.is_regular_file(ec) && !CheckDPathABFileExist(e.path().filename().string())) missing.push_back(e.path());
    std::sort(missing.begin(), missing.end());
    for (size_t i = 0; i < missing.size(); ++i) {
        std::vector<uint8_t> bytes = ReadPackageFile(missing[i].string());
        WriteCacheFile(missing[i].filename().string(), ClientFramework::Util::EncryptBuff(bytes, ClientFramework::Util::ClientCode));
        SetUIText(LauncherText(206), "", "");
        SetUIProcessBar(float(i + 1) / float(missing.size()));
        if ((i + 1) % 1000 == 0) ClientFramework::Util::ClearMemory();
        co_await engine::NextFrame();
    }
    engine::Settings::Instance().SetInt(AppConst::DecryptKey, 1);
}

bool ResourceUpdateModule::CheckIsFirstRun() {
    const std::string stored = engine::Settings::Instance().GetString(AppConst::VersionCodeOrBuildNumber);
    bool first = !CheckDPathABFileExist(AppConst::FilesTextVerifyName) || stored.empty();
    if (!first && IsAndroid()) {
        // an archive copy left in the cache: the last unpacking did not finish
        std::error_code ec;
        for (auto& e : fs::directory_iterator(m_DPath_Url_WithPlatformName, ec))
            if (e.is_regular_file(ec) && e.path().extension() == ".zip") first = true;
    }
    if (first) return true;
    if (stored == m_NowVersionCodeOrBuildNumber) return false;
    DeleteLocalCache();
    return true;
}

engine::Task ResourceUpdateModule::UnZipAllFilesToDPath() {
    bool complete = false;
    co_await UnZipABFilesToDPath(&complete);
    SetUIProcessBar(1);
    if (complete) {
        // the cache counts as this build's content only once every archive is unpacked
        SaveBundleIdentifierVersionToPlayerPrefs();
        CopyFilsTextToFilesTextVerity(true, false);
    } else {
        Log::Error("[UnZipAllFilesToDPath]the first-run unzip did not complete; the next start unpacks again");
    }
    m_UnZipABFilesOk = true;
}

void ResourceUpdateModule::ShowUnzipFailure() {
    SetUIText("", "", "");
    PausePlayLoadingImage();
    LaunchUi::ShowOK(LauncherText(208), [] {});  // the box stays: the package itself is broken
}

engine::Task ResourceUpdateModule::UnZipABFilesToDPath(bool* complete) {
    *complete = false;
    ChangeUIState(UIResUpdateStateEnum::FirstRunUnzip);
    std::string infoText = [&] {
        // asked before any update component has taken the platform name
    auto bytes = ReadPackageFile(SPath_Url() + AssetBundles::Utility::GetPlatformName() + "/zipinfo.txt");
        return std::string(bytes.begin(), bytes.end());
    }();
    if (infoText.empty()) {
        Log::Error("[UnZipABFilesToDPath]no zipinfo.txt in the package");
        ShowUnzipFailure();
        co_return;
    }
    ZipInfo info = ReadZipInfoFile(infoText, 0);
    std::vector<std::string> paths;
    for (const std::string& archive : info.archives) {
        auto packaged = engine::SafeJoin(PackagedPlatformFolder(), archive);
        auto cached = CacheFile(archive);
        if (!packaged || !cached) {
            ShowUnzipFailure();
            co_return;
        }
        paths.push_back(IsAndroid() ? *cached : *packaged);
    }
    if (IsAndroid()) {
        SetUIText(LauncherText(206), "", "");
        for (const std::string& archive : info.archives) {
            auto bytes = ReadPackageFile(*engine::SafeJoin(PackagedPlatformFolder(), archive));
            if (bytes.empty() || !SaveBytesToFile(archive, bytes)) {
                Log::Error("[UnZipABFilesToDPath]cannot copy the archive " + archive);
                ShowUnzipFailure();
                co_return;
            }
            ClientFramework::Util::ClearMemory();
            co_await engine::NextFrame();
        }
    }
    if (info.count == 1) SetIsMiniClient(true);
    unzipFileCnt = 0;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            Log::Error("[UnZipABFilesToDPath]missing archive " + path);
            ShowUnzipFailure();
            co_return;
        }
        bool ok = false;
        co_await UnzipArchive(path, info.count, &ok);
        if (IsAndroid()) fs::remove(path, ec);
        if (!ok) {
            ShowUnzipFailure();
            co_return;
        }
    }
    *complete = true;
}

engine::Task ResourceUpdateModule::UnzipArchive(std::string path, int32_t total, bool* ok) {
    *ok = false;
    std::string error;
    auto reader = engine::ZipReader::Open(path, &error);
    if (!reader) {
        Log::Error("[UnZipABFilesToDPath]" + error);
        co_return;
    }
    const std::string target = m_DPath_Url_WithPlatformNameWithBackSlant;
    const float denominator = float(std::max(total, 1));
    std::vector<uint8_t> buffer(FilePieceSize);
    std::string lastFolder;
    size_t index = 0;
    for (;;) {
        int32_t batch = 0;
        for (; batch < m_OneFrameZipNum && index < reader->Count(); ++batch, ++index) {
            std::string name = reader->Name(index);
            std::replace(name.begin(), name.end(), '\\', '/');
            bool folderEntry = !name.empty() && name.back() == '/';
            if (folderEntry) name.pop_back();
            auto file = engine::SafeJoin(target, name);
            if (!file) {
                Log::Error("[UnZipABFilesToDPath]refused entry name:" + name);
                co_return;
            }
            std::error_code ec;
            std::string folder = folderEntry ? *file : fs::path(*file).parent_path().string();
            if (folder != lastFolder) {
                fs::create_directories(folder, ec);
                lastFolder = folder;
            }
            if (!folderEntry) {
                FILE* out = std::fopen(file->c_str(), "wb");
                bool written = out && reader->OpenEntry(index);
                int64_t n = 0;
                // to the end of the entry: a short read is not the end
                while (written && (n = reader->Read(buffer.data(), buffer.size())) > 0)
                    written = std::fwrite(buffer.data(), 1, size_t(n), out) == size_t(n);
                reader->CloseEntry();
                written = written && n == 0 && std::fflush(out) == 0;
                if (out) written = (std::fclose(out) == 0) && written;
                if (!written) {
                    Log::Error("[UnZipABFilesToDPath]cannot unpack " + name + " into " + *file);
                    co_return;
                }
            }
            ++unzipFileCnt;
        }
        if (batch < m_OneFrameZipNum) break;  // the archive ended within this batch
        SetUIText(LauncherText(206), engine::text::Format("{0:F2}%", float(unzipFileCnt) / denominator * 100.0f), "");
        SetUIProcessBar(float(unzipFileCnt) / denominator);
        if (unzipFileCnt % 1000 == 0) ClientFramework::Util::ClearMemory();
        if (index >= reader->Count()) break;
        co_await engine::NextFrame();
    }
    *ok = true;
}
