#pragma once
// Helpers for native code: scene-tree walks, MD5 text, colours, epoch and duration texts, date
// parsing, period texts, percentages, length limits, file reads and a stepwise form post.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net_request.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/text/datetime.h"

class UtilityHelp {
public:
    using EventHandler = std::function<void(engine::GameObject*)>;
    using OnPostWWWFinish = std::function<void(engine::WebRequest&)>;

    // 1970-01-01 00:00:00 UTC.
    static const engine::text::DateTime dt_origin;

    template <class T>
    static T* GetOrAddComponent(engine::GameObject* go) {
        if (!go) return nullptr;
        if (T* c = go->GetComponent<T>()) return c;
        return go->AddComponent<T>();
    }
    static engine::Transform* FindInChildren(engine::Transform* node, std::string_view name);
    static engine::GameObject* FindObjectInChildren(engine::Transform* node, std::string_view name);
    static void ForeachChildDo(engine::GameObject* go, const EventHandler& handler);
    static void SetChildrenActive(engine::GameObject* go, bool active);
    // Raises std::logic_error when the flag is false.
    static void Assert(bool condition);

    // MD5 of the text's UTF-8 bytes, lower-case hexadecimal.
    static std::string GetMd5Hash(std::string_view text);
    static glm::vec4 RGBColor(int32_t r, int32_t g, int32_t b);
    static std::string RGB16Str(int32_t r, int32_t g, int32_t b);
    // dt_origin plus the seconds, on the device's local clock.
    static engine::text::DateTime GetLocalDTBySec(double seconds);
    static std::string GetDetailTimeSringWithDHMS_colon(int32_t seconds, bool word);
    static std::string GetDetailTimeSringWithDHMS(int32_t seconds);
    static std::string GetDetailTimeSringWithChineseDHMS(int32_t seconds);
    static std::string GetDetailTimeSringWithHMS(int32_t seconds, bool word);
    // "y-M-d" and "H:m:s"; a wrong piece count logs and gives the current UTC time. A piece
    // that is not a number raises std::invalid_argument, an invalid date std::out_of_range.
    static engine::text::DateTime ConvertDateTime(std::string_view date, std::string_view time);
    static engine::text::DateTime ConvertDateTime(const engine::text::DateTime& day, std::string_view time);
    static int32_t GetMaxValueFromList(const std::vector<int32_t>* values);
    // Characters as the scripts count them (UTF-16 units).
    static int32_t GetStringByteLen(std::string_view text);
    // The text cut to maxLen / 3 characters when longer; also written to `out`.
    static std::string GetStringByteLenWithMaxLen(std::string_view text, int32_t maxLen, std::string* out = nullptr);
    static int32_t GetPeriodSeconds(std::string_view period);
    static float GetPercent(int32_t present, int32_t max);
    static float GetPercent(float present, float max);

    // The file as text (BOM-detected encoding), returned as UTF-8 bytes without the BOM.
    static std::vector<uint8_t> ReadAllBytes(const std::string& path);
    static std::vector<uint8_t> ReadAllBytes2(const std::string& path);
    static bool CheckFileExists(const std::string& path);
    // Posts the form (fields in order; none when absent), waits for the answer, logs it and
    // calls finish with the finished request. Run it on a component.
    static engine::Task PostWWW(std::string url, std::optional<engine::WebRequest::Form> fields, OnPostWWWFinish finish);
};
