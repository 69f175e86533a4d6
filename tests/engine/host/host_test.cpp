/*
 * Exercises the bridge between the engine and its host in both directions. Calls go out through
 * HostBridge to a RecordingHost, which logs each one and gives back prepared answers as typed
 * HostValues. Messages come in through SendMessage, possibly from another thread, and wait in a
 * queue until a frame hands them to the named object.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/host/host_bridge.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class HostTest : public testing_support::WorldFixture {
protected:
    void TearDown() override {
        // The host is static state of the bridge, so it is taken out here to keep one test's host
        // from answering the next test's calls.
        HostBridge::SetHost(nullptr);
        WorldFixture::TearDown();
    }
};

struct Receiver : Behaviour, MessageReceiver {
    std::vector<std::pair<std::string, std::string>> got;
    std::thread::id thread;
    // The return value says whether the method was handled. False for an unknown name is what
    // leads to the "has no receiver" warning checked below.
    bool ReceiveMessage(std::string_view method, const std::string& arg) override {
        if (method != "NotifyLogin" && method != "NotifyPayResult") return false;
        got.emplace_back(method, arg);
        thread = std::this_thread::get_id();
        return true;
    }
};

TEST_F(HostTest, CallsCarryTypedArgumentsAndResults) {
    auto host = std::make_shared<RecordingHost>();
    host->Answer("GetChannel", HostValue(std::string("Trel")));
    host->Answer("Add", [](std::span<const HostValue> args) { return HostValue(std::get<int32_t>(args[0]) + std::get<int32_t>(args[1])); });
    HostBridge::SetHost(host);
    EXPECT_EQ(std::get<std::string>(HostBridge::Call("GetChannel")), "Trel");
    // The int32_t casts fix the type each argument is carried as; the answering lambda reads them
    // with std::get<int32_t>, which throws on any other alternative.
    EXPECT_EQ(std::get<int32_t>(HostBridge::CallWith("Add", int32_t(2), int32_t(40))), 42);
    HostBridge::CallWith("ShowToolBar", true);
    HostBridge::CallWith("CallAnyFunction", std::string("GetVipInfo"), std::string("u1"));
    auto calls = host->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].method, "ShowToolBar");
    EXPECT_EQ(std::get<bool>(calls[2].args.at(0)), true);
    EXPECT_EQ(HostValueText(calls[3].args.at(1)), "u1");
    // An unanswered call gives an empty value until strict is set; after that it throws.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(HostBridge::Call("Unanswered")));
    host->strict = true;
    EXPECT_THROW(HostBridge::Call("Missing"), HostCallError);
    // Without a host even a method that had an answer throws.
    HostBridge::SetHost(nullptr);
    EXPECT_THROW(HostBridge::Call("GetChannel"), HostCallError);
}

TEST_F(HostTest, CallbacksFromAnotherThreadArriveOnTheMainThreadByMethodName) {
    HostBridge::SetHost(std::make_shared<RecordingHost>());
    auto* receiver = GameObject::Create("sdk_receiver")->AddComponent<Receiver>();
    // One message is accepted, one is refused by its receiver and one names no object. Joining
    // before the step means all three are queued when the frame comes, and those that cannot be
    // delivered are dropped with a warning rather than kept.
    std::thread host([] {
        HostBridge::SendMessage("sdk_receiver", "NotifyLogin", R"({"result_code":100})");
        HostBridge::SendMessage("sdk_receiver", "NotifyUnknown", "{}");
        HostBridge::SendMessage("nobody", "NotifyLogin", "{}");
    });
    host.join();
    EXPECT_TRUE(receiver->got.empty());  // nothing before the next frame
    Step();
    ASSERT_EQ(receiver->got.size(), 1u);
    EXPECT_EQ(receiver->got[0].second, R"({"result_code":100})");
    EXPECT_EQ(receiver->thread, std::this_thread::get_id());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SendMessage NotifyUnknown has no receiver on sdk_receiver"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no object nobody"));
    EXPECT_EQ(HostBridge::pendingCount(), 0u);
}

}  // namespace
