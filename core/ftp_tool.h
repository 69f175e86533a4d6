#pragma once
// Upload of script-supplied text or bytes to an FTP server, and a fetch into the log. Every
// transfer uses explicit TLS with the server's certificate checked (chain and host name). The
// account comes from two settings; the password never reaches a log.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FTPTool {
public:
    // Settings keys and their defaults.
    static constexpr const char* UserKey = "FTPTool.UserName";
    static constexpr const char* PasswordKey = "FTPTool.Password";
    static constexpr const char* UserDefault = "anonymous";
    static constexpr const char* PasswordDefault = "";
    // A CA bundle to trust instead of the system's (empty: the system's).
    static constexpr const char* CAFileKey = "FTPTool.CAFile";

    struct Account {
        std::string user;
        std::string password;
    };

    static void SetUsrPwd(std::string_view user, std::string_view password);
    static Account Credentials();
    // Reads the account from the settings again (after a deployment changed them).
    static void ReloadAccount();
    // Starts the upload and returns; failures end in the log. An address that is not an
    // "ftp://" address raises std::invalid_argument.
    static void UploadStr(std::string_view address, std::string_view content);
    static void UploadAsync(std::string_view address, std::vector<uint8_t> bytes);
    // Blocks; logs the file's text, or the failure.
    static void Download(std::string_view address);
    // Waits for every upload started so far (tests, process end).
    static void WaitForUploads();
    // The address without any user or password in it, for logs.
    static std::string LogSafeAddress(std::string_view address);
};
