/*
 * Connects the engine with the application that hosts it, in both directions. Calls to the host
 * run at once on the caller's thread and return its value; messages to scene objects are queued
 * and delivered by object name in the input phase. Both share one process-wide state behind a
 * mutex, which is not held while a host call or a receiver runs.
 */
#include "engine/host/host_bridge.h"

#include <deque>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {

namespace {
struct BridgeState {
    std::mutex mutex;
    std::shared_ptr<Host> host;
    struct Message {
        std::string object, method, argument;
    };
    std::deque<Message> queue;
};
BridgeState& State() {
    static BridgeState s;
    return s;
}
}  // namespace

std::string HostValueText(const HostValue& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(double d) const { return std::to_string(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, v);
}

void HostBridge::SetHost(std::shared_ptr<Host> host) {
    {
        std::lock_guard lock(State().mutex);
        State().host = std::move(host);
    }
    // The HostMessages constructor hooks into the current world, so it is asked for only when one
    // exists.
    if (World::TryCurrent()) HostMessages::Get();
}

// The plain pointer holds no share in the host, so it is good only while an owner keeps the host
// alive.
Host* HostBridge::host() {
    std::lock_guard lock(State().mutex);
    return State().host.get();
}

HostValue HostBridge::Call(std::string_view method, std::span<const HostValue> args) {
    std::shared_ptr<Host> host;
    {
        std::lock_guard lock(State().mutex);
        // The copy keeps the host alive if SetHost replaces it during the call, and calling after
        // the lock is released lets the host use SendMessage without deadlock.
        host = State().host;
    }
    if (!host) throw HostCallError("no host application to call " + std::string(method));
    return host->Call(method, args);
}

void HostBridge::SendMessage(std::string objectName, std::string method, std::string argument) {
    std::lock_guard lock(State().mutex);
    State().queue.push_back({std::move(objectName), std::move(method), std::move(argument)});
}

size_t HostBridge::pendingCount() {
    std::lock_guard lock(State().mutex);
    return State().queue.size();
}

void HostBridge::Deliver() {
    std::deque<BridgeState::Message> messages;
    {
        std::lock_guard lock(State().mutex);
        // Taking the whole queue at once frees the lock, so a receiver may send messages; those
        // wait for the next Deliver.
        messages.swap(State().queue);
    }
    for (auto& m : messages) {
        GameObject* target = GameObject::Find(m.object);
        if (!target) {
            Log::Warning("[HostBridge] no object " + m.object + " for the callback " + m.method);
            continue;
        }
        bool handled = false;
        // Works on a copy of the list, since a receiver may add or remove components while the
        // loop runs.
        std::vector<Ref<Component>> comps;
        for (auto& c : target->components()) comps.emplace_back(c.get());
        for (auto& ref : comps) {
            auto* r = dynamic_cast<MessageReceiver*>(ref.get());
            if (!r) continue;
            if (auto* b = dynamic_cast<Behaviour*>(ref.get()); b && !b->enabled()) continue;
            try {
                // The first receiver that returns true ends the search. One that throws also
                // counts as handled, so no other component gets the message and no
                // missing-receiver warning follows.
                if ((handled = r->ReceiveMessage(m.method, m.argument))) break;
            } catch (const std::exception& e) {
                Log::Error("[HostBridge] callback " + m.method + " on " + m.object + " failed: " + e.what());
                handled = true;
                break;
            }
        }
        if (!handled) Log::Warning("SendMessage " + m.method + " has no receiver on " + m.object + "!");
    }
}

HostMessages::HostMessages() {
    World::Current().AddHook(FramePhase::Input, [] { HostBridge::Deliver(); });
}

HostValue RecordingHost::Call(std::string_view method, std::span<const HostValue> args) {
    std::function<HostValue(std::span<const HostValue>)> fn;
    HostValue value;
    {
        std::lock_guard lock(m_mutex);
        // Recorded first, so even a call that strict rejects shows up in calls(). A function goes
        // before a fixed value; with neither, and strict off, a default HostValue is returned.
        m_calls.push_back({std::string(method), std::vector<HostValue>(args.begin(), args.end())});
        if (auto it = m_functions.find(method); it != m_functions.end())
            fn = it->second;
        else if (auto v = m_values.find(method); v != m_values.end())
            value = v->second;
        else if (strict)
            throw HostCallError("the host has no method " + std::string(method));
    }
    // Runs without the lock so that the function can call this host again.
    return fn ? fn(args) : value;
}

std::vector<RecordingHost::Record> RecordingHost::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

size_t RecordingHost::Count(std::string_view method) const {
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_calls.begin(), m_calls.end(), [&](const Record& r) { return r.method == method; }));
}

}  // namespace engine
