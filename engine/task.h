#pragma once
// Stepwise tasks as C++20 coroutines. A task is started on a behaviour and runs until its first
// wait inside the start call; the world resumes it in the frame's task phase (end-of-frame waits
// at the end of the frame). Awaiting another task runs it nested: the caller resumes in the same
// frame the inner task ends. Stopping a task, or deactivating or destroying its behaviour's
// object, destroys its frames without resuming them.
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

#include "engine/object.h"

// g++ 12 destroys a lambda written inside a co_await expression twice: name it first
// (`auto ready = [p] {...}; co_await WaitUntil(ready);`).

namespace engine {

class AsyncOperation;

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, Until, EndOfFrame, Async };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;  // game or real time at which a seconds wait ends
    std::function<bool()> condition;
    std::shared_ptr<AsyncOperation> operation;
    unsigned frame = 0;  // frame in which the wait began
};

struct TaskEntry {
    Ref<Behaviour> owner;
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;  // the innermost frame, suspended on `wait`
    WaitState wait;
    bool running = false;
    bool finished = false;
};

namespace detail {
// The task entry being resumed on this thread (the main thread), read by awaiters.
TaskEntry*& CurrentTaskEntry();
}

class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    ~Task() { Reset(); }

    bool valid() const { return bool(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Nested wait: runs the inner task now; the caller resumes when it ends.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        m_handle.promise().continuation = caller;
        return m_handle;
    }
    void await_resume() const noexcept {}

private:
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// co_await NextFrame(): resume in the next frame's task phase.
detail::WaitAwaiter NextFrame();
// Game (scaled) seconds; real (unscaled) seconds.
detail::WaitAwaiter WaitForSeconds(double seconds);
detail::WaitAwaiter WaitForSecondsRealtime(double seconds);
// Checked every frame in the task phase, first in the frame after the wait began.
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);
detail::WaitAwaiter WaitWhile(std::function<bool()> condition);
detail::WaitAwaiter WaitForEndOfFrame();
detail::WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> operation);

// An operation completed by the engine in the frame's task phase (scene loads, bundle opens,
// web requests). Continuations run on the main thread when it completes.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return m_done; }
    float progress() const { return m_progress; }
    void SetProgress(float p) { m_progress = p; }
    // Marks it done and runs the continuations once.
    void Complete();
    void OnCompleted(std::function<void()> fn);
    // A scene load waits at 0.9 progress while this is false.
    bool allowSceneActivation = true;

private:
    bool m_done = false;
    float m_progress = 0;
    std::vector<std::function<void()>> m_continuations;
};

}  // namespace engine
