/*
 * Supplies the shared helpers of the client: loose values to numbers, scene lookup and creation,
 * MD5, platform paths, file access, and version and time text. Int and Long go through
 * ConvertInteger, which passes text to ParseInteger and fractions to RoundToInteger; malformed
 * text raises std::invalid_argument and a value outside the target type std::overflow_error.
 * Camera, network, language text and Lua collection are reached through the callbacks in
 * CoreServiceHooks, each tested before use and replaced by a fallback or skipped when unset. Among
 * the scene helpers, Child and Peer throw on a null node, while the others return null or empty,
 * or do nothing.
 */
#include "core/util.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/facade.h"
#include "core/service_hooks.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/lua/binding.h"
#include "engine/settings.h"
#include "engine/text/datetime.h"
#include "engine/text/format.h"
#include "engine/world.h"

namespace fs = std::filesystem;

// One set of hooks for the whole process, built on the first call, so code that installs a hook
// during static initialisation never meets an unbuilt object.
CoreServiceHooks& CoreServiceHooks::Get() {
    static CoreServiceHooks hooks;
    return hooks;
}

namespace ClientFramework {

// Process-wide settings that can be changed at run time; until something sets them, the port is 0
// and the user id and address are empty.
bool AppConst::SceneBundleMode = true;
std::string AppConst::UserId;
int32_t AppConst::SocketPort = 0;
std::string AppConst::SocketAddress;

// Asks the settings at each call instead of keeping the result here.
std::string AppConst::WebUrl() { return engine::Settings::Instance().GetString(WebUrlKey, WebUrlDefault); }

std::string AppConst::FrameworkRoot() { return engine::Application::dataPath() + "/ClientFramework"; }

namespace {

// Only builds the exception; the caller has to throw it.
std::overflow_error OutOfRange(const char* typeName) {
    return std::overflow_error(std::string("Value was either too large or too small for an ") + typeName + ".");
}

// Digits with an optional sign, as a magnitude that may exceed the target; false on format.
bool ParseSignedDigits(std::string_view text, bool& negative, unsigned __int128& magnitude) {
    std::string_view s = TrimBlanks(text);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Empty text, blanks alone and a lone sign all end here, so they count as bad format and not
    // as zero.
    if (s.empty()) return false;
    magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        // Stops growing once the value reaches 2^100: the last step taken stays below 2^104, so
        // 128 bits never overflow. Further digits are still checked, so a very long number is
        // reported as out of range and one with a stray letter as bad format.
        if (magnitude < (unsigned __int128)1 << 100) magnitude = magnitude * 10 + unsigned(c - '0');
    }
    return true;
}

// Splits the work in two so the errors stay distinct: ParseSignedDigits judges the format, then
// the magnitude is compared with the limits of T before any narrowing.
template <class T>
T ParseInteger(std::string_view text, const char* typeName) {
    bool negative;
    unsigned __int128 magnitude;
    if (!ParseSignedDigits(text, negative, magnitude)) throw std::invalid_argument(kBadFormat);
    const unsigned __int128 maxPos = (unsigned __int128)std::numeric_limits<T>::max();
    // The negative side reaches one further than the positive: for int32_t, "-2147483648" has the
    // magnitude 2147483647 + 1 and passes, while "2147483648" is refused.
    if (negative ? magnitude > maxPos + 1 : magnitude > maxPos)
        throw OutOfRange(typeName);
    // Negated in 128 bits, because the magnitude of the lowest value, such as 2147483648 for
    // int32_t, does not fit T as a positive number.
    return negative ? T(-(__int128)magnitude) : T(magnitude);
}

// Round half to even, refusing values outside [lo - 0.5, hi + 0.5).
template <class T>
T RoundToInteger(double value, const char* typeName) {
    // 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range test, so for int32_t
    // 2147483647.5 becomes 2147483648 and is refused, while -2147483648.5 becomes -2147483648 and
    // passes.
    double r = std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
    constexpr double lo = double(std::numeric_limits<T>::min());
    // Taken from the minimum because the maximum of int64_t, 2^63 - 1, has no exact double and
    // would round up to 2^63. The minimum is a power of two and exact, so its negation serves as
    // an exclusive bound.
    constexpr double hiExclusive = -lo;  // 2^31 or 2^63
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too; casting it to an integer would be undefined.
    if (!(r >= lo && r < hiExclusive))
        throw OutOfRange(typeName);
    return T(r);
}

// An unset value counts as 0, but an empty string is bad format. Whatever is left after the tests
// for the other kinds must be a string, since std::get throws on anything else.
template <class T>
T ConvertInteger(const Util::Value& value, const char* typeName) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(&value)) {
        if (*i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max())
            throw OutOfRange(typeName);
        return T(*i);
    }
    if (auto* d = std::get_if<double>(&value)) return RoundToInteger<T>(*d, typeName);
    return ParseInteger<T>(std::get<std::string>(value), typeName);
}

// A decimal number text: blanks, a sign, digits with "," group marks, a fraction, an exponent.
double ParseNumber(std::string_view text) {
    // Checks the grammar by hand and copies the accepted characters without group marks, so strtod
    // sees only a plain number: "1,234.5e-2" becomes "1234.5e-2", which is 12.345.
    std::string_view s = TrimBlanks(text);
    std::string clean;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    bool digits = false;
    // A comma is accepted only after the first digit and before the fraction; the size of the
    // groups is not checked, so "1,2,3" reads as 123.
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == ',' && digits))) {
        if (s[i] != ',') clean += s[i], digits = true;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        clean += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') clean += s[i++], digits = true;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." does not.
    if (!digits) throw std::invalid_argument(kBadFormat);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        bool expDigits = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') clean += s[i++], expDigits = true;
        if (!expDigits) throw std::invalid_argument(kBadFormat);
    }
    // Anything left over, such as a unit or a second point, makes the whole text invalid instead
    // of being ignored.
    if (i != s.size()) throw std::invalid_argument(kBadFormat);
    return std::strtod(clean.c_str(), nullptr);
}

// Two lowercase digits per byte, high half first, so the byte 0x0F gives "0f" and the text is
// always 2 * n long.
std::string Hex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Changes only A to Z, so the folder names built from it do not depend on the locale; other bytes
// pass unchanged.
std::string LowerAppName() {
    std::string name = AppConst::AppName;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

}  // namespace

// The parts are views into the caller's text, which must outlive them. There is always at least
// one part, which GetOrCreateObjByPath relies on when it reads parts[0]; empty parts are kept, so
// "a..b" split at '.' gives "a", "" and "b".
std::vector<std::string_view> SplitText(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        // After a separator at the very end, start equals the text's size; substr still accepts
        // that and yields the final empty part.
        start = at + 1;
    }
}

// The result is a view into the same text, so it lives no longer than its source.
std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

int32_t Util::ParseInt32(std::string_view text) { return ParseInteger<int32_t>(text, "Int32"); }
int64_t Util::ParseInt64(std::string_view text) { return ParseInteger<int64_t>(text, "Int64"); }

int32_t Util::Int(const Value& value) { return ConvertInteger<int32_t>(value, "Int32"); }
int64_t Util::Long(const Value& value) { return ConvertInteger<int64_t>(value, "Int64"); }

// Gives the value rounded to hundredths. An unset value matches none of the branches and stays 0;
// text goes through ParseNumber and throws if malformed.
float Util::Float(const Value& value) {
    float f = 0;
    if (auto* b = std::get_if<bool>(&value))
        f = *b ? 1.0f : 0.0f;
    else if (auto* i = std::get_if<int64_t>(&value))
        f = float(*i);
    else if (auto* d = std::get_if<double>(&value))
        f = float(*d);
    else if (auto* s = std::get_if<std::string>(&value))
        f = float(ParseNumber(*s));
    // Narrowed first, so 1.005 (1.00499999...) rounds down.
    double v = f;
    // Ties go to the even hundredth: 0.125 gives 12.5, then 12, so 0.12, while 0.375 gives 37.5,
    // then 38, so 0.38. Floats of 1e16 and more have no fraction to round, and infinity and NaN
    // fail the test and pass through unchanged.
    if (std::fabs(v) < 1e16) v = std::nearbyint(v * 100.0) / 100.0;
    return float(v);
}

int32_t Util::Random(int32_t min, int32_t max) { return engine::Random::Range(min, max); }
float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

// Keeps what follows the last underscore: "a_b_12" gives "12", a text without one comes back
// whole, and one ending in it gives an empty string.
std::string Util::Uid(std::string_view text) {
    size_t at = text.rfind('_');
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

int64_t Util::GetTime() { return engine::Clock::UtcNowMillis(); }

engine::GameObject* Util::Child(engine::GameObject* go, std::string_view subnode) {
    if (!go) throw std::invalid_argument(kNullReference);
    return Child(go->transform(), subnode);
}

// A null node is an error, but a subnode that is not found is a normal result, returned as null.
engine::GameObject* Util::Child(engine::Transform* node, std::string_view subnode) {
    if (!node) throw std::invalid_argument(kNullReference);
    engine::Transform* t = node->Find(subnode);
    return t ? t->gameObject() : nullptr;
}

engine::GameObject* Util::Peer(engine::GameObject* go, std::string_view subnode) {
    if (!go) throw std::invalid_argument(kNullReference);
    return Peer(go->transform(), subnode);
}

// The name is looked up from the parent, so the node must have one: a root object throws just as a
// null node does.
engine::GameObject* Util::Peer(engine::Transform* node, std::string_view subnode) {
    if (!node || !node->parent()) throw std::invalid_argument(kNullReference);
    return Child(node->parent(), subnode);
}

// Depth first, without testing the node itself. The whole subtree of one child is searched before
// the next child, so a deep match under the first child wins over a direct second child of the
// same name.
engine::Transform* Util::FindInChildren(engine::Transform* node, std::string_view name) {
    if (!node) return nullptr;
    for (engine::Transform* child : node->children()) {
        if (child->gameObject()->name() == name) return child;
        if (engine::Transform* found = FindInChildren(child, name)) return found;
    }
    return nullptr;
}

engine::GameObject* Util::FindObjectInChildren(engine::Transform* node, std::string_view name) {
    engine::Transform* t = FindInChildren(node, name);
    return t ? t->gameObject() : nullptr;
}

void Util::ClearChild(engine::Transform* node) {
    if (!node) return;
    // Destruction is deferred, so the list does not shrink while we walk it.
    std::vector<engine::Transform*> children = node->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) engine::Destroy((*it)->gameObject());
}

// Recurses through all descendants, overwriting whatever layer they had.
void Util::SetLayer(engine::GameObject* go, int32_t layer) {
    if (!go) return;
    go->SetLayer(layer);
    for (engine::Transform* child : go->transform()->children()) SetLayer(child->gameObject(), layer);
}

// The type name has to match exactly, so a Behaviour that reports another name is left as it is.
void Util::SetAllSubNodeComponentsState(engine::GameObject* root, bool enabled, std::string_view typeName) {
    if (!root) return;
    for (engine::Behaviour* b : root->GetComponentsInChildren<engine::Behaviour>(false))
        if (b->TypeName() == typeName) b->SetEnabled(enabled);
}

// Climbs to the root, putting each name in front, so the result reads "Root/Panel/Button" with no
// leading slash.
std::string Util::GetGameObjectNodePath(engine::GameObject* go) {
    if (!go) return {};
    std::string path = go->name();
    for (engine::Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
    return path;
}

// Walks down the path and creates whatever is missing, so it never returns null for a missing
// part. Empty parts are not skipped: "A//B" asks for a child with an empty name between A and B.
engine::GameObject* Util::GetOrCreateObjByPath(std::string_view path) {
    std::vector<std::string_view> parts = SplitText(path, '/');
    engine::GameObject* current = engine::GameObject::Find(parts[0]);
    // Accepts the found object only if its own name is the first part; otherwise a new object is
    // created for it.
    if (current && current->name() != parts[0]) current = nullptr;
    if (!current) current = engine::GameObject::Create(std::string(parts[0]));
    for (size_t i = 1; i < parts.size(); ++i) {
        engine::GameObject* next = nullptr;
        for (engine::Transform* child : current->transform()->children())
            if (child->gameObject()->name() == parts[i]) {
                next = child->gameObject();
                break;
            }
        if (!next) {
            next = engine::GameObject::Create(std::string(parts[i]));
            next->transform()->SetParent(current->transform(), false);
        }
        current = next;
    }
    return current;
}

// Looking up by path has a side effect: objects missing on the way are created before the
// component is added.
engine::Component* Util::GetOrAddComponent(std::string_view path, std::string_view typeName) {
    return GetOrAddComponent(GetOrCreateObjByPath(path), typeName);
}

engine::Component* Util::GetOrAddComponent(engine::GameObject* go, std::string_view typeName) {
    if (!go) return nullptr;
    if (engine::Component* c = go->GetComponent(typeName)) return c;
    return go->AddComponent(typeName);
}

bool Util::TouchObjectbyName(float x, float y, const std::string& name) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    // Every hit along the ray is tested, not just the nearest, so an object hidden behind others
    // still counts as touched.
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(camera->ScreenPointToRay({x, y, 0.0f})))
        if (engine::GameObject* go = hit.gameObject(); go && go->name() == name) return true;
    return false;
}

engine::Component* Util::GetUICamera() {
    auto& hook = CoreServiceHooks::Get().getUICamera;
    return hook ? hook() : nullptr;
}

// The buffer has room for the largest digest the library knows; n receives the length really
// written, 16 bytes for MD5, which makes 32 hex digits.
std::string Util::md5(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    return Hex(digest, n);
}

// Hashes the file in blocks of 64 KiB, so memory use does not grow with the file. The size is set
// before reading starts, so it is already written if a read error is thrown later.
std::string Util::md5file(const std::string& path, int64_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("md5file() fail, error:Could not open file '" + path + "': " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    size = int64_t(in.tellg());
    in.seekg(0);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        // The last block is usually short, and reading it sets the end and fail flags together.
        // Its bytes are counted by gcount and must be hashed before the loop tests the stream
        // again, or the tail of the file would be lost.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buffer.data(), size_t(in.gcount()));
    }
    // Reaching the end also sets the fail flag, so only bad() tells a real read error from a
    // normal finish. The throw waits until the digest context has been freed.
    bool failed = in.bad();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, digest, &n);
    EVP_MD_CTX_free(ctx);
    if (failed) throw std::runtime_error("md5file() fail, error:read error on '" + path + "'");
    return Hex(digest, n);
}

// Each result ends in a slash, so callers can append a file name directly. In the macOS editor the
// folder lies beside the data folder: "/proj/Assets" leads to "/proj/" plus the lowercase
// application name.
std::string Util::DataPath() {
    const std::string name = LowerAppName();
    if (engine::Application::isMobilePlatform()) return engine::Application::persistentDataPath() + "/" + name + "/";
    if (engine::Application::platform() == engine::RuntimePlatform::OSXEditor) {
        const std::string& data = engine::Application::dataPath();
        size_t slash = data.rfind('/');
        return (slash == std::string::npos ? std::string() : data.substr(0, slash + 1)) + name + "/";
    }
    return "c:/" + name + "/";
}

std::string Util::GetRelativePath() {
    if (engine::Application::isEditor()) {
        std::string cwd = fs::current_path().string();
        // The URL needs forward slashes, while the current directory may come with backslashes on
        // Windows.
        for (char& c : cwd)
            if (c == '\\') c = '/';
        return "file://" + cwd + "/Assets/StreamingAssets/";
    }
    if (engine::Application::isMobilePlatform()) return "file:///" + DataPath();
    return "file://" + engine::Application::streamingAssetsPath() + "/";
}

// On Android the assets stay inside the application package, so the result is a jar URL with the
// path in the archive after "!", which ordinary file functions cannot open.
std::string Util::AppContentPath() {
    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::IPhonePlayer: return engine::Application::dataPath() + "/Raw/";
        case engine::RuntimePlatform::Android: return "jar:file://" + engine::Application::dataPath() + "!/assets/";
        default: return engine::Application::dataPath() + "/StreamingAssets/";
    }
}

std::string Util::GetFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Could not find file '" + path + "'.");
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Drops a UTF-8 byte order mark, which would otherwise appear as three stray bytes before the
    // first character. Line ends stay as stored, since the file is opened as binary.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

// Deletes only the direct entries that are not directories; subfolders and their contents stay. A
// missing folder is no error, and a failure on one entry is logged before going on to the next.
void Util::CheckAndDeleteAllFilesInDir(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code fileEc;
        if (!entry.is_directory(fileEc)) fs::remove(entry.path(), fileEc);
        if (fileEc) engine::Log::Error("CheckAndDeleteAllFilesInDir: " + entry.path().string() + ": " + fileEc.message());
    }
}

// The result has no dot: "a.tar.gz" gives "gz", and a name without a dot gives an empty string.
std::string Util::GetFileExtName(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot + 1));
}

// Returns 0 when all is present or outside the editor, -1 when the streaming folder is missing,
// empty or lacks files.txt, and -2 when the generated Lua sources are missing or empty. The first
// failure hides the second.
int32_t Util::CheckRuntimeFile() {
    if (!engine::Application::isEditor()) return 0;
    std::error_code ec;
    const fs::path streaming = engine::Application::dataPath() + "/StreamingAssets/";
    if (!fs::is_directory(streaming, ec) || fs::is_empty(streaming, ec) || !fs::exists(streaming / "files.txt", ec)) return -1;
    const fs::path generated = AppConst::FrameworkRoot() + "/" + engine::lua::kGeneratedSourceFolder;
    if (!fs::is_directory(generated, ec) || fs::is_empty(generated, ec)) return -2;
    return 0;
}

void Util::WriteJsonArrayText(const std::string& holderText, const std::string& path) {
    size_t bracket = holderText.find('[');
    // A bracket at position 0 is refused as well, because the cut below starts one character
    // before it and the index would wrap around.
    if (bracket == std::string::npos || bracket == 0) throw std::runtime_error("ListToJsonFile: not a list");
    // Cuts the array out of the object around it, keeping one character before the bracket and
    // dropping the closing brace: {"a": [1,2]} becomes [1,2] with the leading space.
    std::string text = holderText.substr(bracket - 1);
    text.pop_back();
    std::error_code ec;
    fs::remove(path, ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("ListToJsonFile: cannot write " + path);
}

// With no hook installed the network counts as a local one, so both this and IsWifi answer true.
bool Util::NetAvailable() {
    auto& hook = CoreServiceHooks::Get().reachability;
    return (hook ? hook() : NetworkReachability::ReachableViaLocalAreaNetwork) != NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    auto& hook = CoreServiceHooks::Get().reachability;
    return (hook ? hook() : NetworkReachability::ReachableViaLocalAreaNetwork) == NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Compares up to count parts as numbers, so "1.10" is above "1.9". A part that is not a number
// throws from ParseInt32, but only if the comparison gets that far.
int32_t Util::VersionCompare(std::string_view first, std::string_view second, int32_t count) {
    std::vector<std::string_view> a = SplitText(first, '.');
    std::vector<std::string_view> b = SplitText(second, '.');
    for (int32_t i = 0; i < count; ++i) {
        // When either version runs out of parts, the longer one is the higher: with a count of 3,
        // "1.2" against "1.2.0" gives -1, even though the extra part is zero.
        if (size_t(i) >= a.size() || size_t(i) >= b.size()) {
            if (a.size() > b.size()) return 1;
            if (a.size() < b.size()) return -1;
            return 0;
        }
        int32_t x = ParseInt32(a[size_t(i)]);
        int32_t y = ParseInt32(b[size_t(i)]);
        if (x > y) return 1;
        if (x < y) return -1;
    }
    return 0;
}

std::string Util::ConvertSecondToString(int32_t seconds, bool inLanguage) {
    std::string day = "D", hour = "H", minute = "M", second = "S";
    if (inLanguage) {
        auto& hook = CoreServiceHooks::Get().tableText;
        // Without a hook, or without a text for the id, the label is empty and only the digits
        // appear.
        auto label = [&](int32_t id) { return hook ? hook(0, id).value_or(std::string()) : std::string(); };
        day = label(19), hour = label(18), minute = label(17), second = label(16);
    }
    // Shows only the two largest units and drops the rest: 90061 seconds is 1 day, 1 hour, 1
    // minute and 1 second, and shows the day and the hour.
    const int64_t s = seconds;
    const int64_t d = s / 86400, h = s % 86400 / 3600, m = s % 3600 / 60, sec = s % 60;
    using engine::text::Format;
    if (d >= 1) return Format("{0:00}{1}{2:00}{3}", d, day, h, hour);
    if (h >= 1) return Format("{0:00}{1}{2:00}{3}", h, hour, m, minute);
    if (m >= 1) return Format("{0:00}{1}{2:00}{3}", m, minute, sec, second);
    if (sec >= 1) return Format("{0:00}{1}", sec, second);
    // Only zero and negative counts get here, since each test above needs a unit of at least 1.
    return engine::text::TimeSpan(0, 0, seconds).ToString();
}

std::string Util::ConvertSecondToFormatString(std::string_view format, int32_t seconds) {
    // Whole days are dropped, so 90000 seconds formats as 3600, one hour past midnight. The
    // remainder keeps the sign of a negative count and so gives negative ticks; a moment that
    // FromTicks refuses throws.
    int32_t rest = seconds % 86400;
    auto moment = engine::text::DateTime::FromTicks(int64_t(rest) * engine::text::kTicksPerSecond);
    if (!moment) throw std::out_of_range("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    return engine::text::Format(format, *moment);
}

void Util::ClearMemory() {
    auto& hooks = CoreServiceHooks::Get();
    engine::Resources::UnloadUnusedAssets();
    // The Lua collection runs only when the Lua manager is registered and the hook is set;
    // unloading the assets depends on neither.
    if (AppFacade::Instance().IsRegistered(ManagerName::Lua) && hooks.luaFullGC) hooks.luaFullGC();
}

// XORs each byte with the low byte of the code, so a second call with the same code restores the
// input. Higher bits have no effect: 0x1FF acts as 0xFF.
std::vector<uint8_t> Util::EncryptBuff(const std::vector<uint8_t>& bytes, int32_t code) {
    std::vector<uint8_t> out(bytes.size());
    const uint8_t key = uint8_t(code & 0xFF);
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = uint8_t(bytes[i] ^ key);
    return out;
}

}  // namespace ClientFramework
