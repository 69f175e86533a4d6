// Uploads against a real FTP server with explicit TLS on loopback, started here: Debian's
// vsftpd with a local user and a self-signed certificate for 127.0.0.1. Needs root.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/ftp_tool.h"
#include "engine/settings.h"
#include "tests/support/world_fixture.h"

// Handed to posix_spawn so that the server inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The address is zeroed, so bind asks for port 0 and the kernel picks an unused one, which
// getsockname reads back. Closing the socket frees the port for vsftpd to bind.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Probes by making a full TCP connection and dropping it at once, so it succeeds as soon as
// something listens on the port.
bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Returns the raw status of std::system, where 0 means success. Output is discarded, so a failing
// command shows up just as a non-zero value.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Starts one server, one system user and one certificate per test. A skip or failed assertion
// leaves SetUp early while TearDown still runs, so the members record how far the set-up got.
class FtpToolTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to add the FTP test user";
        if (!fs::exists("/usr/sbin/vsftpd") || Shell("command -v openssl useradd chpasswd") != 0)
            GTEST_SKIP() << "vsftpd or its tools are missing";
        std::random_device rd;
        user = "ftpt" + std::to_string(rd() % 1000000);
        // Letters, digits and a dash can stand inside the single quotes of the chpasswd command
        // below without escaping.
        password = "Pw-" + std::to_string(rd()) + "x";
        dir = root / "ftp";
        home = dir / "home";
        fs::create_directories(home);
        fs::create_directories(dir / "empty");
        // The FTP user does not own these two folders and needs search permission on both to reach
        // its home.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        ASSERT_EQ(Shell("useradd -M -d " + home.string() + " -s /bin/sh " + user), 0);
        // Set just after useradd succeeded, so TearDown never removes an account this test did not
        // add.
        userAdded = true;
        // The home folder was made by root, and useradd -M leaves it alone. Without the new owner
        // the uploads could not be written.
        ASSERT_EQ(Shell("chown " + user + " " + home.string()), 0);
        ASSERT_EQ(Shell("echo '" + user + ":" + password + "' | chpasswd"), 0);
        cert = (dir / "cert.pem").string();
        const std::string key = (dir / "key.pem").string();
        ASSERT_EQ(Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                      key + " -out " + cert),
                  0);
        port = FreePort();
        // First port of the passive range. With 40000 here, data connections use 40000 to 40020.
        const int pasv = FreePort();
        const std::string conf = (dir / "vsftpd.conf").string();
        // background=NO keeps the server in the spawned process, so the pid from posix_spawn is
        // the one to signal and wait for. The two force options make the server refuse plain
        // logins and plain data transfers, so a stored file proves that TLS was used.
        std::ofstream(conf) << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
                            << "\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
                            << "ssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                            << "rsa_cert_file=" << cert << "\nrsa_private_key_file=" << key << "\nrequire_ssl_reuse=NO\n"
                            << "pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port=" << pasv << "\npasv_max_port="
                            << pasv + 20 << "\nseccomp_sandbox=NO\nbackground=NO\nsecure_chroot_dir=" << (dir / "empty").string()
                            << "\npam_service_name=vsftpd\ndelay_failed_login=0\ndelay_successful_login=0\n";
        fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
        const char* argv[] = {"/usr/sbin/vsftpd", conf.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&server, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Waits up to about five seconds, 500 tries 10 ms apart. The assertion after it turns a
        // timeout into a clear failure.
        for (int i = 0; i < 500 && !Accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(Accepts(port)) << "vsftpd did not start";
        // Makes the client accept the test certificate. UntrustedCertificateStoresNothing
        // overrides this setting.
        engine::Settings::Instance().SetString(FTPTool::CAFileKey, cert);
        FTPTool::SetUsrPwd(user, password);
    }
    // The order matters: pending uploads still need the server, and userdel can refuse an account
    // that has running processes, so the server is stopped and reaped before the account goes.
    void TearDown() override {
        FTPTool::WaitForUploads();
        if (server > 0) {
            ::kill(server, SIGTERM);
            int status;
            ::waitpid(server, &status, 0);
        }
        if (userAdded) Shell("userdel " + user);
        FTPTool::ReloadAccount();
        WorldFixture::TearDown();
    }
    std::string Url(const std::string& name) const { return "ftp://127.0.0.1:" + std::to_string(port) + "/" + name; }
    // Reads the file from disk, past the FTP server. A missing file also gives an empty string, so
    // an expected empty upload needs a separate check that the file exists.
    std::string Stored(const std::string& name) const {
        std::ifstream in(home / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void ExpectPasswordNeverLogged() {
        for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(password), std::string::npos) << line.text;
    }

    std::string user, password, cert;
    fs::path dir, home;
    int port = 0;
    // Zero means not started. TearDown must test it, because kill with pid 0 would signal the
    // test's own process group.
    pid_t server = 0;
    bool userAdded = false;
};

TEST_F(FtpToolTest, UploadsOverTlsAndFetchesIntoTheLog) {
    FTPTool::UploadStr(Url("up.txt"), "hello 世界");
    FTPTool::UploadStr(Url("empty.txt"), "");
    // Uploads finish in the background, so the files and the log may be looked at only after this
    // wait.
    FTPTool::WaitForUploads();
    EXPECT_EQ(Stored("up.txt"), "hello 世界");
    EXPECT_TRUE(fs::exists(home / "empty.txt"));
    EXPECT_EQ(fs::file_size(home / "empty.txt"), 0u);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "FTPTool"));

    FTPTool::Download(Url("up.txt"));
    // No wait comes before this check: the text must be in the log by the time Download returns.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "hello 世界"));
    FTPTool::Download(Url("missing.txt"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "FTPTool download of " + Url("missing.txt") + " failed"));
    ExpectPasswordNeverLogged();
}

TEST_F(FtpToolTest, AccountChangesApplyToLaterTransfers) {
    FTPTool::SetUsrPwd(user, password);
    EXPECT_EQ(FTPTool::Credentials().password, password);
    // Dropping the first three characters removes "Pw-", so Pw-123x becomes wrong-123x. The real
    // password is not part of the wrong one.
    FTPTool::SetUsrPwd(user, "wrong-" + password.substr(3));
    FTPTool::UploadStr(Url("denied.txt"), "x");
    FTPTool::WaitForUploads();
    EXPECT_FALSE(fs::exists(home / "denied.txt"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "FTPTool upload to " + Url("denied.txt") + " failed"));
    FTPTool::SetUsrPwd(user, password);
    // Credentials written into the address are not logged either.
    FTPTool::UploadStr("ftp://" + user + ":" + password + "@127.0.0.1:" + std::to_string(port) + "/in-url.txt", "y");
    FTPTool::WaitForUploads();
    EXPECT_EQ(Stored("in-url.txt"), "y");
    // A failing download takes the error path, whose message must leave the credentials out as
    // well.
    FTPTool::Download("ftp://nobody:" + password + "@127.0.0.1:" + std::to_string(port) + "/none.txt");
    ExpectPasswordNeverLogged();
}

TEST_F(FtpToolTest, UntrustedCertificateStoresNothing) {
    engine::Settings::Instance().SetString(FTPTool::CAFileKey, "");  // the system's store does not know it
    FTPTool::UploadStr(Url("untrusted.txt"), "secret");
    FTPTool::WaitForUploads();
    EXPECT_FALSE(fs::exists(home / "untrusted.txt"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "FTPTool upload to " + Url("untrusted.txt") + " failed"));
    // Ties the failure to the certificate check, so an upload that failed for some other reason
    // would not pass.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "certificate"));
    ExpectPasswordNeverLogged();
}

// Bad addresses throw from the call itself instead of being logged later, so no server is needed
// here. Even ftps is refused, since explicit TLS starts on an ordinary ftp address. The loggable
// form drops user and password but keeps host, port and path.
TEST(FtpToolAddress, RefusesOtherSchemesAndHidesCredentials) {
    EXPECT_THROW(FTPTool::UploadStr("http://127.0.0.1/x", "a"), std::invalid_argument);
    EXPECT_THROW(FTPTool::UploadStr("not an address", "a"), std::invalid_argument);
    EXPECT_THROW(FTPTool::Download("ftps://127.0.0.1/x"), std::invalid_argument);
    EXPECT_EQ(FTPTool::LogSafeAddress("ftp://u:p@127.0.0.1:21/a.txt"), "ftp://127.0.0.1:21/a.txt");
}

// Uses its own settings store, which has no account entries at first, so the defaults apply.
// Values stored later are read after another ReloadAccount.
TEST(FtpToolAccount, DefaultsComeFromTheSettings) {
    auto dir = testing_support::MakeTempDir();
    engine::Settings::Instance().Open((dir / "prefs.db").string());
    FTPTool::ReloadAccount();
    EXPECT_EQ(FTPTool::Credentials().user, FTPTool::UserDefault);
    EXPECT_EQ(FTPTool::Credentials().password, FTPTool::PasswordDefault);
    engine::Settings::Instance().SetString(FTPTool::UserKey, "deploy");
    engine::Settings::Instance().SetString(FTPTool::PasswordKey, "pw");
    FTPTool::ReloadAccount();
    EXPECT_EQ(FTPTool::Credentials().user, "deploy");
    EXPECT_EQ(FTPTool::Credentials().password, "pw");
    FTPTool::ReloadAccount();
    // Closed before the folder is removed, because the open store lives in it.
    engine::Settings::Instance().Close();
    fs::remove_all(dir);
}

}  // namespace
