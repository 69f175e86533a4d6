#pragma once
// The device profile and the application-level services the client reads: platform, folders,
// language, screen, memory, frame rate, and a seeded random source.
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, WindowsPlayer, OSXPlayer, WebGLPlayer, LinuxPlayer, WindowsEditor, OSXEditor };

enum class SystemLanguage {
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English, Estonian,
    Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian, Italian, Japanese, Korean,
    Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian, Slovak, Slovenian,
    Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified, ChineseTraditional, Unknown
};

std::string_view SystemLanguageName(SystemLanguage language);
// Unknown for a name that is not a language.
SystemLanguage ParseSystemLanguage(std::string_view name);
std::string_view RuntimePlatformName(RuntimePlatform platform);

struct DeviceProfile {
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string persistentDataPath;   // the phone's storage for this application
    std::string streamingAssetsPath;  // packaged content
    std::string dataPath;             // the application's data folder
    SystemLanguage systemLanguage = SystemLanguage::ChineseSimplified;
    int screenWidth = 1334;
    int screenHeight = 750;
    float dpi = 326;
    int systemMemoryMB = 4096;
    std::string deviceModel = "StandIn Phone";
    std::string graphicsDeviceName = "StandIn GPU";
    std::string graphicsDeviceVendor = "StandIn";
    int graphicsMemoryMB = 1024;
    int processorCount = 8;
    bool supportsImageEffects = true;
    bool supportsRenderTextures = true;
    bool supportsDepthTextures = true;
    bool supports3DTextures = true;
    std::string version = "1.0.0";  // the application's version
    int versionCode = 1;            // the installed build's version code
    std::string identifier = "com.standin.client";
};

class Application {
public:
    static void SetProfile(const DeviceProfile& profile);
    static const DeviceProfile& profile();

    static RuntimePlatform platform() { return profile().platform; }
    static bool isMobilePlatform();
    static bool isEditor();
    static const std::string& persistentDataPath() { return profile().persistentDataPath; }
    static const std::string& streamingAssetsPath() { return profile().streamingAssetsPath; }
    static const std::string& dataPath() { return profile().dataPath; }
    static SystemLanguage systemLanguage() { return profile().systemLanguage; }
    static const std::string& version() { return profile().version; }
    static const std::string& identifier() { return profile().identifier; }
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool runInBackground;
    // Whether the platform reports the internet as reachable (tests and the desktop set it).
    static bool internetReachable;
};

enum class ScreenOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

class Screen {
public:
    static int width();
    static int height();
    static float dpi() { return Application::profile().dpi; }
    static bool fullScreen();
    static void SetResolution(int width, int height, bool fullScreen);
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);  // -1: never sleep
    // A phone game held sideways: landscape left until set.
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation o);
    static bool autorotateToPortrait, autorotateToPortraitUpsideDown, autorotateToLandscapeLeft, autorotateToLandscapeRight;
};

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct SystemInfo {
    static int systemMemorySize() { return Application::profile().systemMemoryMB; }
    static int graphicsMemorySize() { return Application::profile().graphicsMemoryMB; }
    static int processorCount() { return Application::profile().processorCount; }
    static const std::string& deviceModel() { return Application::profile().deviceModel; }
    static const std::string& graphicsDeviceName() { return Application::profile().graphicsDeviceName; }
    static const std::string& graphicsDeviceVendor() { return Application::profile().graphicsDeviceVendor; }
    static bool supportsImageEffects() { return Application::profile().supportsImageEffects; }
    static bool supportsRenderTextures() { return Application::profile().supportsRenderTextures; }
    static bool supports3DTextures() { return Application::profile().supports3DTextures; }
    // By the render-texture format's number: the depth formats (1 and 3) need depth textures.
    static bool SupportsRenderTextureFormat(int format) {
        if (format == 1 || format == 3) return Application::profile().supportsDepthTextures;
        return Application::profile().supportsRenderTextures;
    }
};

// Deterministic random numbers; the same seed gives the same sequence on every machine.
class Random {
public:
    static void InitState(uint64_t seed);
    static float value();                   // [0, 1]
    static float Range(float min, float max);  // [min, max]
    // [min, max); with max below min, (max, min]; min when they are equal.
    static int Range(int min, int max);
    static glm::vec2 insideUnitCircle();  // uniform over the disc of radius 1
    static glm::vec3 insideUnitSphere();  // uniform over the ball of radius 1
    static glm::vec3 onUnitSphere();      // uniform over the sphere of radius 1
    static uint64_t NextBits();
};

}  // namespace engine
