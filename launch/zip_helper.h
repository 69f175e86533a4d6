#pragma once
// A small zip utility beside the update component: packs a file, a list of files or a folder
// into an archive, unpacks one, gives the MD5 of bytes, and enciphers short texts with DES (CBC,
// PKCS #7 padding). The key and the initialisation vector are settings (Base64: "ZipHelper.Key"
// of 8 bytes, "ZipHelper.IV" of at least 8, of which the first 8 are used); no key ships with the
// client, so until one is set enciphering and deciphering fail.
//
// Failures are logged and answered with false or the empty text. Entry names are relative with
// "/" between folders; unpacking refuses a name that would leave the target folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZipHelper {
public:
    static constexpr const char* kKeySetting = "ZipHelper.Key";
    static constexpr const char* kIvSetting = "ZipHelper.IV";

    // One entry named after the file; the archive is deflated at the zip writer's own level, so
    // the level and block size only say how the caller meant it.
    static bool ZipFile(const std::string& file, const std::string& archive, int32_t level, int32_t blockSize);
    static bool ZipFile(const std::string& file, const std::string& archive);
    // Every file under the folder, named relative to it.
    static bool ZipFileDirectory(const std::string& folder, const std::string& archive);
    // Each file scrambled with the code (Util::EncryptBuff), named by its file name; `progress`
    // hears the number of files taken so far after each.
    static bool ZipFiles(const std::vector<std::string>& files, const std::string& archive, const std::function<void(int32_t)>& progress,
                         int32_t code);
    // Into the folder (the current one when empty); an existing file is replaced only with
    // `overwrite`.
    static bool UnZip(const std::string& archive, const std::string& folder, bool overwrite);
    // 32 lower-case hexadecimal characters.
    static std::string GetMD5HashFromFile(const std::vector<uint8_t>& bytes);
    static std::string EncryptString(const std::string& text);
    static std::string DecryptString(const std::string& text);
};
