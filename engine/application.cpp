/*
 * Holds the application's device profile, screen settings and random number generator in
 * file-level variables behind static methods. SetProfile supplies the platform and the starting
 * screen size, which SetResolution can override afterwards. All Random functions draw from one
 * shared state, so each draw shifts what the later ones return, and repeating a sequence takes the
 * same seed and the same order of calls.
 */
#include "engine/application.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {
DeviceProfile g_profile;
int g_targetFrameRate = -1;
// A negative size means none has been set, and the profile's size is used.
int g_screenWidth = -1;
int g_screenHeight = -1;
bool g_fullScreen = true;
int g_sleepTimeout = SleepTimeout::SystemSetting;

// The position of a name is its SystemLanguage value, since both functions below cast between
// index and enum. The order must therefore follow the enum.
constexpr std::array<std::string_view, 43> kLanguageNames = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish", "Dutch",
    "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian", "Icelandic",
    "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese",
    "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish",
    "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Unknown"};
}  // namespace

// The value is used as an index unchecked, so it must be a real enumerator.
std::string_view SystemLanguageName(SystemLanguage language) { return kLanguageNames[size_t(language)]; }

// The comparison is exact, including case; "english" gives Unknown.
SystemLanguage ParseSystemLanguage(std::string_view name) {
    for (size_t i = 0; i < kLanguageNames.size(); ++i)
        if (kLanguageNames[i] == name) return SystemLanguage(i);
    return SystemLanguage::Unknown;
}

std::string_view RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsEditor: return "WindowsEditor";
    case RuntimePlatform::OSXEditor: return "OSXEditor";
    }
    return "Android";
}

bool Application::runInBackground = false;
bool Application::internetReachable = true;

// Also replaces a resolution set earlier through SetResolution.
void Application::SetProfile(const DeviceProfile& profile) {
    g_profile = profile;
    g_screenWidth = profile.screenWidth;
    g_screenHeight = profile.screenHeight;
}

// The reference is to the live profile, so a later SetProfile shows through it.
const DeviceProfile& Application::profile() { return g_profile; }

bool Application::isMobilePlatform() {
    return g_profile.platform == RuntimePlatform::Android || g_profile.platform == RuntimePlatform::IPhonePlayer;
}

bool Application::isEditor() {
    return g_profile.platform == RuntimePlatform::WindowsEditor || g_profile.platform == RuntimePlatform::OSXEditor;
}

int Application::targetFrameRate() { return g_targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { g_targetFrameRate = fps; }

int Screen::width() { return g_screenWidth < 0 ? g_profile.screenWidth : g_screenWidth; }
int Screen::height() { return g_screenHeight < 0 ? g_profile.screenHeight : g_screenHeight; }
bool Screen::fullScreen() { return g_fullScreen; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
    g_screenWidth = width;
    g_screenHeight = height;
    g_fullScreen = fullScreen;
}

namespace {
ScreenOrientation g_orientation = ScreenOrientation::LandscapeLeft;
}
ScreenOrientation Screen::orientation() { return g_orientation; }
void Screen::SetOrientation(ScreenOrientation o) { g_orientation = o; }
bool Screen::autorotateToPortrait = false;
bool Screen::autorotateToPortraitUpsideDown = false;
bool Screen::autorotateToLandscapeLeft = true;
bool Screen::autorotateToLandscapeRight = true;

int Screen::sleepTimeout() { return g_sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { g_sleepTimeout = timeout; }

// xoshiro256** seeded through splitmix64: small, fast and the same everywhere.
namespace {
// The generator works from this fixed state until InitState is called, so unseeded runs draw the
// same sequence. The four words must not all be zero, or it would return nothing but zeros.
uint64_t g_state[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull};
// k must lie between 1 and 63, as a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

// Each word is a scrambled step of a counter. The scrambling is one-to-one and the counter values
// differ, so the words differ too and cannot all be zero, whatever the seed.
void Random::InitState(uint64_t seed) {
    for (auto& s : g_state) {
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        s = z ^ (z >> 31);
    }
}

uint64_t Random::NextBits() {
    // The result and t both come from the old second word, so they must be computed before the
    // updates below.
    uint64_t result = Rotl(g_state[1] * 5, 7) * 9;
    uint64_t t = g_state[1] << 17;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = Rotl(g_state[3], 45);
    return result;
}

// Takes the top 53 bits, which a double holds exactly. Dividing by 2^53 - 1 makes 1.0 a possible
// result, so both ends are included.
float Random::value() { return float(double(NextBits() >> 11) / double((1ull << 53) - 1)); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

// max is excluded, and equal bounds return min without drawing. If 7 is drawn, Range(0, 3) gives
// 1. With max below min it counts downwards: Range(5, 2) yields 5, 4 or 3. The 64-bit arithmetic
// keeps the span from overflowing int.
int Random::Range(int min, int max) {
    if (max == min) return min;
    if (max > min) return int(int64_t(min) + int64_t(NextBits() % uint64_t(int64_t(max) - int64_t(min))));
    return int(int64_t(min) - int64_t(NextBits() % uint64_t(int64_t(min) - int64_t(max))));
}

glm::vec2 Random::insideUnitCircle() {
    float angle = value() * 6.28318530718f;
    // Area grows with the square of the radius, so the root spreads points evenly: a draw of 0.25
    // gives radius 0.5, which encloses a quarter of the disc.
    float r = std::sqrt(value());
    return {r * std::cos(angle), r * std::sin(angle)};
}

glm::vec3 Random::onUnitSphere() {
    // Equal slices of height have equal area on a sphere, so a uniform z gives an even spread. At
    // z = 0.6 the ring's radius is 0.8.
    float z = value() * 2.0f - 1.0f;
    float angle = value() * 6.28318530718f;
    // The max keeps rounding from putting a negative number under the root.
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

// Volume grows with the cube of the radius, hence the cube root: a draw of 0.125 gives radius 0.5.
glm::vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

}  // namespace engine
