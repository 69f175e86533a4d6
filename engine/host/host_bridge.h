#pragma once
// The bridge to the host application around the engine (the phone's activity): named methods
// called with typed arguments and results, and named callbacks the host sends to a named object,
// delivered on the main thread in the input phase of the next frame, to the first component of
// that object that takes the method. The host is pluggable: tests install a recording host, the
// desktop client one that answers like a channel SDK.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/world.h"

namespace engine {

using HostValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;
std::string HostValueText(const HostValue& v);

// A host call that cannot be made (no such method); fails the operation that made it.
struct HostCallError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Host {
public:
    virtual ~Host() = default;
    // Throws HostCallError when the method is missing.
    virtual HostValue Call(std::string_view method, std::span<const HostValue> args) = 0;
};

// A component that takes host callbacks by method name; true when it handled the method.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual bool ReceiveMessage(std::string_view method, const std::string& argument) = 0;
};

class HostBridge {
public:
    static void SetHost(std::shared_ptr<Host> host);
    static Host* host();
    // Calls the host's method; without a host, or for a missing method, throws HostCallError.
    static HostValue Call(std::string_view method, std::span<const HostValue> args = {});
    template <class... A>
    static HostValue CallWith(std::string_view method, A&&... args) {
        HostValue values[] = {HostValue(std::forward<A>(args))..., HostValue()};
        return Call(method, std::span<const HostValue>(values, sizeof...(A)));
    }
    // From any thread: queues a callback for the object's method.
    static void SendMessage(std::string objectName, std::string method, std::string argument);
    // The main thread's delivery (the frame's input phase); messages for a missing object or
    // method are logged and dropped.
    static void Deliver();
    static size_t pendingCount();
};

// Records every call and answers from a table (a value or a function per method).
class RecordingHost : public Host {
public:
    struct Record {
        std::string method;
        std::vector<HostValue> args;
    };
    HostValue Call(std::string_view method, std::span<const HostValue> args) override;
    void Answer(std::string method, HostValue value) { m_values[std::move(method)] = std::move(value); }
    void Answer(std::string method, std::function<HostValue(std::span<const HostValue>)> fn) { m_functions[std::move(method)] = std::move(fn); }
    // Methods not answered throw HostCallError when strict; else they answer nothing.
    bool strict = false;
    std::vector<Record> calls() const;
    size_t Count(std::string_view method) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_calls;
    std::map<std::string, HostValue, std::less<>> m_values;
    std::map<std::string, std::function<HostValue(std::span<const HostValue>)>, std::less<>> m_functions;
};

// Drains the host callbacks in each frame of the world that has it.
class HostMessages : public WorldService {
public:
    HostMessages();
    static HostMessages& Get() { return World::Current().Service<HostMessages>(); }
};

}  // namespace engine
