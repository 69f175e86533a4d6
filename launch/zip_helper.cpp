#include "launch/zip_helper.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "core/util.h"
#include "engine/assets/zip_archive.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/settings.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

std::optional<std::vector<uint8_t>> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Write(const std::string& archive, std::vector<engine::ZipEntry> entries) {
    std::string error;
    std::error_code ec;
    if (fs::path parent = fs::path(archive).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
    if (engine::WriteZipFile(archive, std::move(entries), &error)) return true;
    Log::Error("[ZipHelper]" + archive + ": " + error);
    return false;
}

// The part of the path behind its last separator (either kind).
std::string FileName(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::optional<std::vector<uint8_t>> FromBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    // the decoder counts the padding as zero bytes
    size_t padding = size_t(std::count(text.end() - 2, text.end(), '='));
    out.resize(size_t(n) - padding);
    return out;
}

std::string ToBase64(const std::vector<uint8_t>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(std::max(n, 0)));
    return out;
}

// Single DES lives in OpenSSL's legacy provider, loaded for each use into a context of its own,
// so the rest of the process keeps the default set and nothing stays loaded.
struct DesCipher {
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* legacy = context ? OSSL_PROVIDER_load(context, "legacy") : nullptr;
    OSSL_PROVIDER* base = context ? OSSL_PROVIDER_load(context, "default") : nullptr;
    EVP_CIPHER* cipher = legacy && base ? EVP_CIPHER_fetch(context, "DES-CBC", nullptr) : nullptr;
    DesCipher() = default;
    DesCipher(const DesCipher&) = delete;
    DesCipher& operator=(const DesCipher&) = delete;
    ~DesCipher() {
        EVP_CIPHER_free(cipher);
        if (base) OSSL_PROVIDER_unload(base);
        if (legacy) OSSL_PROVIDER_unload(legacy);
        OSSL_LIB_CTX_free(context);
    }
};

// Enciphers or deciphers under the configured key; none (logged) on any failure.
std::optional<std::vector<uint8_t>> Des(const std::vector<uint8_t>& input, bool encipher) {
    DesCipher des;
    if (!des.cipher) {
        Log::Error("[ZipHelper]no DES cipher (OpenSSL's legacy provider is missing)");
        return std::nullopt;
    }
    auto& settings = engine::Settings::Instance();
    auto key = FromBase64(settings.GetString(ZipHelper::kKeySetting));
    auto iv = FromBase64(settings.GetString(ZipHelper::kIvSetting));
    if (!key || key->size() != 8 || !iv || iv->size() < 8) {
        Log::Error(std::string("[ZipHelper]no cipher key: the settings ") + ZipHelper::kKeySetting + " (8 bytes) and " +
                   ZipHelper::kIvSetting + " (at least 8 bytes) take them, in Base64");
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<uint8_t> out(input.size() + 16);
    int n = 0, tail = 0;
    bool ok = ctx && EVP_CipherInit_ex2(ctx.get(), des.cipher, key->data(), iv->data(), encipher ? 1 : 0, nullptr) == 1 &&
              EVP_CipherUpdate(ctx.get(), out.data(), &n, input.data(), int(input.size())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) == 1;
    if (!ok) {
        Log::Error(encipher ? "[ZipHelper]cannot encipher the text" : "[ZipHelper]cannot decipher the text (wrong key, or not enciphered)");
        return std::nullopt;
    }
    out.resize(size_t(n + tail));
    return out;
}

}  // namespace

bool ZipHelper::ZipFile(const std::string& file, const std::string& archive, int32_t, int32_t) { return ZipFile(file, archive); }

bool ZipHelper::ZipFile(const std::string& file, const std::string& archive) {
    std::error_code ec;
    auto bytes = fs::is_regular_file(file, ec) ? ReadWhole(file) : std::nullopt;
    if (!bytes) {
        Log::Error("指定要压缩的文件: " + file + " 不存在!");
        return false;
    }
    return Write(archive, {{FileName(file), std::move(*bytes)}});
}

bool ZipHelper::ZipFileDirectory(const std::string& folder, const std::string& archive) {
    std::vector<engine::ZipEntry> entries;
    std::error_code ec;
    const fs::path root(folder);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        auto bytes = ReadWhole(it->path());
        if (!bytes) {
            Log::Error("[ZipHelper]cannot read " + it->path().string());
            return false;
        }
        entries.push_back({fs::relative(it->path(), root, ec).generic_string(), std::move(*bytes)});
    }
    if (ec) {
        Log::Error("[ZipHelper]cannot list " + folder + ": " + ec.message());
        return false;
    }
    return Write(archive, std::move(entries));
}

bool ZipHelper::ZipFiles(const std::vector<std::string>& files, const std::string& archive, const std::function<void(int32_t)>& progress,
                         int32_t code) {
    std::vector<engine::ZipEntry> entries;
    for (const std::string& file : files) {
        auto bytes = ReadWhole(file);
        if (!bytes) {
            Log::Error("[ZipHelper]cannot read " + file);
            return false;
        }
        entries.push_back({FileName(file), ClientFramework::Util::EncryptBuff(*bytes, code)});
        if (progress) progress(int32_t(entries.size()));
    }
    return Write(archive, std::move(entries));
}

bool ZipHelper::UnZip(const std::string& archive, const std::string& folder, bool overwrite) {
    std::string error;
    auto reader = engine::ZipReader::Open(archive, &error);
    if (!reader) {
        Log::Error("[ZipHelper]" + error);
        return false;
    }
    std::error_code ec;
    const std::string target = folder.empty() ? fs::current_path(ec).string() : folder;
    std::vector<uint8_t> buffer(2048);
    for (size_t i = 0; i < reader->Count(); ++i) {
        std::string name = reader->Name(i);
        std::replace(name.begin(), name.end(), '\\', '/');
        bool folderEntry = name.ends_with('/');
        if (folderEntry) name.pop_back();
        auto path = engine::SafeJoin(target, name);
        if (!path) {
            Log::Error("[ZipHelper]refused entry name in " + archive + ": " + name);
            return false;
        }
        fs::create_directories(folderEntry ? fs::path(*path) : fs::path(*path).parent_path(), ec);
        if (folderEntry || (!overwrite && fs::exists(*path, ec))) continue;
        std::ofstream out(*path, std::ios::binary | std::ios::trunc);
        bool ok = out && reader->OpenEntry(i);
        int64_t n = 0;
        while (ok && (n = reader->Read(buffer.data(), buffer.size())) > 0) ok = bool(out.write(reinterpret_cast<const char*>(buffer.data()), n));
        reader->CloseEntry();
        if (!ok || n < 0 || !out.flush()) {
            Log::Error("[ZipHelper]cannot unpack " + name + " into " + *path);
            return false;
        }
    }
    return true;
}

std::string ZipHelper::GetMD5HashFromFile(const std::vector<uint8_t>& bytes) {
    return ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ZipHelper::EncryptString(const std::string& text) {
    auto out = Des(std::vector<uint8_t>(text.begin(), text.end()), true);
    return out ? ToBase64(*out) : std::string();
}

std::string ZipHelper::DecryptString(const std::string& text) {
    auto bytes = FromBase64(text);
    if (!bytes) {
        Log::Error("[ZipHelper]not a Base64 text");
        return {};
    }
    auto out = Des(*bytes, false);
    return out ? std::string(out->begin(), out->end()) : std::string();
}
