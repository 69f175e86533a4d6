#include "fuzz/targets.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/text/format.h"
#include "engine/world.h"
#include "net/frame_codec.h"
#include "net/message_manager.h"
#include "net/packet.h"
#include "resources/json_manager.h"
#include "resources/json_serialization.h"

namespace fuzz {

namespace {

std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, size}; }

// The engine's process world and a quiet log, made once.
void Engine() {
    static engine::LogCapture* quiet = [] {
        engine::Log::SetMinLevel(engine::LogLevel::Error);
        return new engine::LogCapture();  // held for the process: the log stays off the terminal
    }();
    static engine::World* world = new engine::World();
    quiet->Clear();
    (void)world;
}

bool Frame(const uint8_t* data, size_t size) {
    using namespace VoskGame::Network;
    Engine();
    static bool handlers = (MessageManager::Instance()->OnStart(), true);
    (void)handlers;
    if (size < Frame::PH_LEN) return false;
    uint32_t lengthWord = ReadLE32(data);
    std::vector<uint8_t> payload(data + Frame::PH_LEN, data + size);
    if (payload.size() > (lengthWord & Frame::PACKET_MASK)) payload.resize(lengthWord & Frame::PACKET_MASK);
    static ZlibInflater inflater;
    std::string error;
    if (!UnpackPayload(lengthWord, payload, inflater, error)) return false;
    auto packet = PacketData::FromPayload(payload);
    if (!packet) return false;
    PacketHandlerFactory::Process(packet->_head._id, packet->_body);
    return true;
}

bool Config(const uint8_t* data, size_t size) {
    using namespace ClientFramework;
    Engine();
    bool taken = false;
    try {
        for (ConfigRow& row : JsonManager::ParseConfigRows(Bytes(data, size))) {
            taken = true;
            for (size_t i = 0; i < row.Count(); ++i) {
                ConfigValue v = row.ValueAt(i);
                try {
                    (void)v.ToInt32();
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    if (auto table = JsonManager::Parse2Table(Bytes(data, size))) {
        taken = true;
        for (int32_t i = 0; i < table->Count(); ++i) (void)table->GetRow(table->GetId(i));
    }
    return taken;
}

bool Typed(const uint8_t* data, size_t size) {
    using namespace ClientFramework;
    Engine();
    try {
        return JsonManager::Deserialize<JsonWindowConfigNodeMList>(Bytes(data, size)).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

bool Asset(const uint8_t* data, size_t size) {
    static const char* const kForms[] = {".prefab", ".scene", ".png", ".tex",      ".sprite", ".atlas",
                                         ".audio",  ".anim",  ".mat", ".manifest", ".txt"};
    Engine();
    if (size == 0) return false;
    std::string file = std::string("fuzz") + kForms[data[0] % std::size(kForms)];
    engine::AssetStore store;
    bool taken = !engine::MaterializeAsset(file, Bytes(data + 1, size - 1), store).empty();
    store.DestroyAll();
    return taken;
}

bool Bundle(const uint8_t* data, size_t size) {
    Engine();
    auto bundle = engine::AssetBundle::LoadFromMemory(Bytes(data, size));
    if (!bundle) return false;
    bool all = true;
    for (const std::string& name : bundle->GetAllAssetNames()) all = bundle->LoadAsset(name) && all;
    bundle->Unload(true);
    return all;
}

bool Format(const uint8_t* data, size_t size) {
    using engine::text::FormatArg;
    std::string_view format(reinterpret_cast<const char*>(data), size);
    const FormatArg args[] = {
        FormatArg(std::numeric_limits<int64_t>::min()),
        FormatArg(std::numeric_limits<uint64_t>::max()),
        FormatArg(int32_t(-7)),
        FormatArg(1.5f),
        FormatArg(-2.675),
        FormatArg(std::numeric_limits<double>::quiet_NaN()),
        FormatArg(std::numeric_limits<double>::infinity()),
        FormatArg(1e308),
        FormatArg(true),
        FormatArg(std::string_view("text")),
        FormatArg(*engine::text::DateTime::FromTicks(engine::text::kMaxDateTimeTicks)),
        FormatArg(engine::text::TimeSpan(std::numeric_limits<int64_t>::min())),
    };
    return engine::text::TryFormatArgs(format, args).has_value();
}

bool Join(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t zero = text.find('\0');
    if (zero == std::string_view::npos) return false;
    std::string_view base = text.substr(0, zero), name = text.substr(zero + 1);
    auto joined = engine::SafeJoin(base, name);
    if (!joined) return false;
    // What the join promises: the base (without trailing separators), then a path below it
    // without a ".." component, a backslash or a zero byte.
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    if (!joined->starts_with(base)) std::abort();
    std::string_view rest = std::string_view(*joined).substr(base.size());
    if (rest.find('\\') != std::string_view::npos || rest.find('\0') != std::string_view::npos) std::abort();
    for (size_t start = 0; start <= rest.size();) {
        size_t end = std::min(rest.find('/', start), rest.size());
        if (rest.substr(start, end - start) == "..") std::abort();
        start = end + 1;
    }
    return true;
}

}  // namespace

Target Find(std::string_view name) {
    static const std::pair<std::string_view, Target> targets[] = {
        {"frame", Frame}, {"config", Config}, {"typed", Typed},  {"asset", Asset},
        {"bundle", Bundle}, {"format", Format}, {"join", Join}};
    for (const auto& [n, t] : targets)
        if (n == name) return t;
    return nullptr;
}

}  // namespace fuzz
