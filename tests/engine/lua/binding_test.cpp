// The binding layer's promises: conversions, classes with inheritance and overloads, identity,
// destroyed objects, errors at the call boundary, references after Close, stack balance.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <span>
#include <stdexcept>

#include "engine/lua/binding.h"
#include "engine/profiler.h"
#include "tests/engine/lua/lua_test_support.h"
#include "tests/support/child_process.h"

namespace lua = engine::lua;
using testing_support::LuaFixture;

namespace {

// Registers a small class tree and a set of native functions in a fresh Lua state for each test,
// then checks the binding layer from both sides. Most tests run a chunk that leaves its results in
// globals and read them back with Number, Text or Bool; others hold Lua values in native
// references and call or release them. Registration comes before the state starts, and one test
// adds members later on purpose. Pet::population, the Registry counter, the Sentinel flag and the
// two g_ variables are process-wide, so their values outlive a single test. The tests that close a
// state from inside a call or interrupt a script do so in a child process.
class Pet : public engine::Behaviour {
public:
    int legs = 4;
    int Legs() const { return legs; }
    void SetLegs(int n) { legs = n; }
    std::string Speak(int times) const {
        std::string out;
        for (int i = 0; i < times; ++i) out += "..";
        return out;
    }
    static int population;
};
int Pet::population = 7;

class Dog : public Pet {
public:
    // The view is copied into the returned string, so the result does not depend on how long the
    // script's string lives.
    std::string Fetch(std::string_view what) { return "fetched " + std::string(what); }
};

class Cat : public Pet {};  // its own class is not registered

struct Registry {  // not an engine object
    int calls = 0;
    // The function-local static gives the same address on each call, which is what the rawequal
    // checks on Instance() rest on.
    static Registry& Instance() {
        static Registry r;
        return r;
    }
};

// Its destructor leaves a mark, so a test can tell whether a native frame was unwound when an
// exception passed through it. The flag stays set until a test clears it.
struct Sentinel {
    static bool destroyed;
    ~Sentinel() { destroyed = true; }
};
bool Sentinel::destroyed = false;

// Happy is 3 and not 1, so a script reading 3 shows that the native value was carried over and not
// the entry's position.
enum class Mood : int32_t { Calm = 0, Happy = 3 };

// The state a script closes (or drops) from inside a call.
std::unique_ptr<lua::LuaState>* g_stateOwner = nullptr;
// Chooses how Native.CloseOwnState ends the state: true destroys the LuaState object through its
// owner, false only calls Close and keeps the object.
bool g_dropState = false;

// Follows the inheritance chain from Object down to Dog, each base ahead of the classes that name
// it. Cat is left out on purpose: a test pushes one to see what an unregistered class answers as.
void RegisterTestClasses(lua_State* L) {
    lua::Class<engine::Object>(L, "Object").Property<&engine::Object::name>("name");
    // AddDog hands the object over as a Dog and GetPet hands the same one over as a Pet, which
    // lets a script compare the identity of the two results.
    lua::Class<engine::GameObject, engine::Object>(L, "GameObject")
        .Static("Create", [](std::string name) { return engine::GameObject::Create(std::move(name)); })
        .Method("AddDog", [](engine::GameObject& go) { return go.AddComponent<Dog>(); })
        .Method("GetPet", [](engine::GameObject& go) { return engine::Ref<Pet>(go.GetComponent<Pet>()); });
    lua::Class<engine::Component, engine::Object>(L, "Component")
        .Property<&engine::Component::gameObject>("gameObject");
    lua::Class<engine::Behaviour, engine::Component>(L, "Behaviour")
        .Property<&engine::Behaviour::enabled, &engine::Behaviour::SetEnabled>("enabled");
    // One int is reachable three ways: legs directly, legCount through the getter and setter, and
    // double as a computed value with no setter. Feed has three forms, told apart by the
    // arguments: none, a number or a string. Error messages use the last part of the path, Pet,
    // without Zoo.
    lua::Class<Pet, engine::Behaviour>(L, "Zoo.Pet")
        .Method<&Pet::Speak>("Speak")
        .Property<&Pet::Legs, &Pet::SetLegs>("legCount")
        .Field<&Pet::legs>("legs")
        .Property("double", [](const Pet& p) { return p.legs * 2; })
        .StaticVar<&Pet::population>("population")
        .Value("Kingdom", std::string("Animalia"))
        .Overload(
            "Feed", [](Pet& p) { return std::string("nothing"); },
            [](Pet& p, int grams) { return "grams " + std::to_string(grams); },
            [](Pet& p, std::string food) { return "food " + food; });
    lua::Class<Dog, Pet>(L, "Zoo.Dog").Method<&Dog::Fetch>("Fetch");
    // Put at the class's path before the class itself.
    lua::Enum<Mood>(L, "Registry.Mood", {{"Calm", Mood::Calm}, {"Happy", Mood::Happy}});
    lua::Function(L, "Registry.Version", [] { return 2; });
    lua::Class<Registry>(L, "Registry")
        .Static("Instance", [] { return &Registry::Instance(); })
        .Method("Touch", [](Registry& r) { return ++r.calls; });
    lua::Enum<Mood>(L, "Zoo.Mood", {{"Calm", Mood::Calm}, {"Happy", Mood::Happy}});
    lua::Function(L, "Native.Trunc", [](int v) { return v; });
    // 2^53 still travels as a plain number.
    lua::Function(L, "Native.Big", [] { return uint64_t(1) << 53; });
    // 2^53 + 1 = 9007199254740993 is the first positive integer a double cannot hold, so this one
    // has to arrive boxed.
    lua::Function(L, "Native.Huge", [] { return (uint64_t(1) << 53) + 1; });
    lua::Function(L, "Native.EchoI64", [](int64_t v) { return v; });
    lua::Function(L, "Native.EchoU64", [](uint64_t v) { return v; });
    lua::Function(L, "Native.U32", [](uint32_t v) { return v; });
    lua::Function(L, "Native.Half", [](double v) { return v / 2; });
    // The explicit length 2 keeps the zero byte, which a plain literal would end at. With the
    // three bytes 'a\0b' going in, the result has 5, so a zero byte is lost in neither direction.
    lua::Function(L, "Native.Bytes", [](std::string b) { return b + std::string("\0z", 2); });
    lua::Function(L, "Native.Move", [](glm::vec3 v) { return v + glm::vec3(1, 2, 3); });
    lua::Function(L, "Native.Spin", [](glm::quat q) { return q; });
    lua::Function(L, "Native.Sum", [](std::vector<int> v) {
        int s = 0;
        for (int x : v) s += x;
        return s;
    });
    // std::map hands the keys over in sorted order, so the joined text is stable although a Lua
    // table has no fixed iteration order.
    lua::Function(L, "Native.Keys", [](std::map<std::string, int> m) {
        std::vector<std::string> keys;
        for (auto& [k, v] : m) keys.push_back(k + "=" + std::to_string(v));
        return keys;
    });
    lua::Function(L, "Native.Mood", [](Mood m) { return m == Mood::Happy; });
    // The Sentinel is alive when the exception leaves, so it is destroyed only if the frame is
    // properly unwound. The return that is never reached gives the lambda its int result type.
    lua::Function(L, "Native.Throw", [](std::string text) {
        Sentinel s;
        throw std::runtime_error("boom " + text);
        return 0;
    });
    // A nil argument arrives as an empty std::function and gives -1; otherwise the script's
    // function is called with 20.
    lua::Function(L, "Native.Later", [](std::function<int(int)> fn) { return fn ? fn(20) : -1; });
    lua::Function(L, "Native.RequestStop", [] { lua::LuaState::InterruptRunning(); });
    // Ends the very state whose script is making this call, so the call has to return into a state
    // that is closed or has lost its owner.
    lua::Function(L, "Native.CloseOwnState", [] {
        if (g_dropState) g_stateOwner->reset();
        else (*g_stateOwner)->Close();
    });
}

// ExpectEach compares expected with the whole text of the result; the tables of failing
// expressions use it as a part of the error message.
struct ExprCase {
    const char* expr;
    const char* expected;
};

class BindingTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Runs before Start, so the classes and functions are in place when the state starts.
        RegisterTestClasses(L);
        state->Start();
    }
    // Each expression's tostring against its expected text.
    void ExpectEach(std::span<const ExprCase> cases) {
        // The tostring is applied in Lua, so nil, booleans and boxed integers all come back as
        // text and one comparison serves every type.
        for (const auto& c : cases) {
            Run(std::string("result = tostring(") + c.expr + ")");
            EXPECT_EQ(Text("result"), c.expected) << c.expr;
        }
    }
};

}  // namespace

TEST_F(BindingTest, ConversionsBothWays) {
    const ExprCase cases[] = {
        {"Native.Trunc(3.9)", "3"},
        {"Native.Trunc(-3.9)", "-3"},
        {"Native.Big()", "9.007199254741e+15"},
        {"#Native.Bytes('a\\0b')", "5"},
        {"tostring(Native.Move(Vector3.New(1, 1, 1)))", "(2.00, 3.00, 4.00)"},
        {"Native.Move({x = 0, y = 0, z = 0}).z", "3"},
        {"Native.Spin(Quaternion.New(0, 0.6, 0, 0.8)).y", "0.60000002384186"},
        {"Native.Sum({1, 2, 3.7})", "6"},
        {"table.concat(Native.Keys({a = 1, b = 2}), ',')", "a=1,b=2"},
        {"tostring(Native.Mood(Zoo.Mood.Happy))", "true"},
        {"Native.Later(function(x) return x + 1 end)", "21"},
        {"Native.Later(nil)", "-1"},
    };
    // Fractions are cut toward zero, also inside a table: 1 + 2 + 3 = 6 for {1, 2, 3.7}. The
    // quaternion's 0.6 passes through a float, hence 0.60000002384186. A vector may be a Vector3
    // or a plain table with x, y and z.
    ExpectEach(cases);
    EXPECT_NE(RunError("Native.Trunc('x')").find("Native.Trunc: bad argument #1 (number expected, got string)"),
              std::string::npos);
}

TEST_F(BindingTest, NumbersOutsideADoubleTravelAsBoxed64BitIntegers) {
    // Exact integers are numbers; larger 64-bit ones are LuaJIT's boxed integers both ways;
    // integer parameters take either, and a value outside the parameter's type is an error.
    const ExprCase cases[] = {
        {"Native.Huge()", "9007199254740993ULL"},
        {"Native.Huge() == 9007199254740993ULL", "true"},
        {"Native.EchoU64(18446744073709551615ULL)", "18446744073709551615ULL"},
        {"Native.EchoI64(-9223372036854775807LL - 1)", "-9223372036854775808LL"},
        {"Native.EchoI64(-2^63)", "-9223372036854775808LL"},
        {"Native.EchoI64(-(2^53))", "-9.007199254741e+15"},
        {"type(Native.EchoU64(7ULL))", "number"},
        {"Native.Trunc(5LL) + Native.U32(4294967295ULL)", "4294967300"},
        {"Native.U32(4294967295.9)", "4294967295"},
        {"Native.Half(3)", "1.5"},
    };
    // -2^63 is exact as a double and fits int64, but lies beyond 2^53, so it goes in as a number
    // and comes back boxed; 7ULL makes the opposite trip. 4294967295.9 is accepted because the
    // fraction is dropped before the range is judged.
    ExpectEach(cases);
    // 2^63 as a double is one past the largest int64 and must fail, not wrap. 1i is a cdata too,
    // but a complex number and not a boxed integer. The NaN row checks only the end of the
    // message, since NaN may print with or without a sign.
    const ExprCase errors[] = {
        {"Native.U32(-1)", "Native.U32: bad argument #1 (-1 is out of range of uint32)"},
        {"Native.U32(-1LL)", "(-1LL is out of range of uint32)"},
        {"Native.Trunc(1e12)", "(1000000000000 is out of range of int32)"},
        {"Native.Trunc(2^40 * 1ULL)", "(1099511627776ULL is out of range of int32)"},
        {"Native.Trunc(0/0)", "is out of range of int32"},
        {"Native.Trunc(-math.huge)", "(-inf is out of range of int32)"},
        {"Native.EchoI64(2^63)", "(9.2233720368548e+18 is out of range of int64)"},
        {"Native.EchoI64(18446744073709551615ULL)", "(18446744073709551615ULL is out of range of int64)"},
        {"Native.EchoU64(2^64)", "is out of range of uint64"},
        {"Native.Trunc(1i)", "(number expected, got cdata)"},
    };
    // RunError gives "" for a chunk that ran, so a missing error fails here as well. The second
    // RunError is evaluated only when the expectation fails.
    for (const auto& e : errors) EXPECT_NE(RunError(e.expr).find(e.expected), std::string::npos) << e.expr << ": " << RunError(e.expr);
}

TEST_F(BindingTest, ClassesInheritanceOverloadsAndValues) {
    Run(R"(
        local go = GameObject.Create("kennel")
        local dog = go:AddDog()
        fetched = dog:Fetch("stick")          -- own method
        speak = dog:Speak(2)                  -- inherited from Pet
        goName = dog.gameObject.name          -- inherited property chain
        dog.legCount = 3
        legs = dog.legs
        dog.legs = 5
        doubled = dog.double
        feeds = dog:Feed() .. "|" .. dog:Feed(12.9) .. "|" .. dog:Feed("bone")
        pop = Zoo.Pet.population
        Zoo.Pet.population = 9
        kingdom = Zoo.Dog.Kingdom             -- class-level values reach derived classes
        same = rawequal(go:GetPet(), dog)
        text = tostring(dog)
        enabledBefore = dog.enabled
        dog.enabled = false
        viaClass = Zoo.Pet.Speak(dog, 1)
        touched = Registry.Instance():Touch() + Registry.Instance():Touch()
        sameRegistry = rawequal(Registry.Instance(), Registry.Instance())
    )");
    EXPECT_EQ(Text("fetched"), "fetched stick");
    EXPECT_EQ(Text("speak"), "....");
    EXPECT_EQ(Text("goName"), "kennel");
    // Assigning legCount went through SetLegs and reading legs saw the result, so both names lead
    // to the same int. The later legs = 5 then gives 10 for double.
    EXPECT_EQ(Number("legs"), 3);
    EXPECT_EQ(Number("doubled"), 10);
    // 12.9 picks the int form and is cut to 12.
    EXPECT_EQ(Text("feeds"), "nothing|grams 12|food bone");
    EXPECT_EQ(Number("pop"), 7);
    // The script's assignment reached the native variable itself, not a copy kept in the class
    // table.
    EXPECT_EQ(Pet::population, 9);
    EXPECT_EQ(Text("kingdom"), "Animalia");
    // GetPet returned the object as a Pet, yet the script got the userdata it already held from
    // AddDog.
    EXPECT_TRUE(Bool("same"));
    // A component's text carries the name of its game object and its own registered class name.
    EXPECT_EQ(Text("text"), "kennel (Dog)");
    EXPECT_TRUE(Bool("enabledBefore"));
    EXPECT_EQ(Text("viaClass"), "..");
    // 1 + 2: the counter belongs to the one process-wide Registry and stood at 0 before this
    // chunk.
    EXPECT_EQ(Number("touched"), 3);
    EXPECT_TRUE(Bool("sameRegistry"));
    auto* go = engine::GameObject::Find("kennel");
    ASSERT_NE(go, nullptr);
    // Shows that the script's assignment to enabled called the native setter.
    EXPECT_FALSE(go->GetComponent<Dog>()->enabled());

    struct Bad {
        const char* chunk;
        const char* message;
    };
    // A read-only or unknown member is reported under the object's own class, Dog, while a failed
    // overload names the class that declares it, Pet.Feed.
    const Bad bad[] = {
        {"local d = GameObject.Create('x'):AddDog(); local _ = d.nothing", "'nothing' is not a member of Dog"},
        {"local d = GameObject.Create('x'):AddDog(); d.double = 1", "Dog.double is read-only"},
        {"local d = GameObject.Create('x'):AddDog(); d:Feed(true)", "Pet.Feed: no form takes (userdata, boolean)"},
        {"Zoo.Pet.Speak(Registry.Instance(), 1)", "bad argument #1 (Pet expected, got Registry)"},
        {"Zoo.Pet.Speak(nil, 1)", "bad argument #1 (Pet expected, got nil)"},
        {"Zoo.Pet.Speak(light, 1)", "bad argument #1 (Pet expected, got userdata)"},
    };
    // A light userdata is a bare address with no class attached, so it is refused even though it
    // points at a real object. The global must be set before the loop runs the chunk that names
    // it.
    lua_pushlightuserdata(L, &Registry::Instance());
    lua_setglobal(L, "light");
    for (const auto& b : bad) EXPECT_NE(RunError(b.chunk).find(b.message), std::string::npos) << b.chunk;
}

TEST_F(BindingTest, MembersRegisteredAfterScriptsUsedAClassAreWhatTheyReachNext) {
    // What scripts read and wrote before, through the base class and the derived one.
    Run(R"(
        dog = GameObject.Create("late"):AddDog()
        dog.legCount = 2
        doubled = dog.double
        missing = pcall(function() return dog.wag end)
    )");
    EXPECT_EQ(Number("doubled"), 4);
    // The failed lookup of wag matters later: a miss that was remembered would hide the getter
    // added below.
    EXPECT_FALSE(Bool("missing"));
    // A method of the name a getter had (methods come first), a new getter, another setter.
    auto method = [](Pet& p) { return std::string("a method"); };
    auto wag = [](const Pet& p) { return p.legs * 100; };
    auto setLegs = [](Pet& p, int n) { p.legs = n + 1; };
    // Only the lambda's type is passed on, not the lambda itself, so these lambdas cannot carry
    // captures. The members go onto Pet while the script reads them through a Dog, so the change
    // has to reach derived classes too.
    lua::SetMember(L, &lua::InfoOf<Pet>(), lua::Member::Method, "double", &lua::LambdaThunk<decltype(method)>);
    lua::SetMember(L, &lua::InfoOf<Pet>(), lua::Member::Getter, "wag", &lua::LambdaThunk<decltype(wag)>);
    lua::SetMember(L, &lua::InfoOf<Pet>(), lua::Member::Setter, "legCount", &lua::LambdaThunk<decltype(setLegs)>);
    Run(R"(
        doubled = dog:double()
        dog.legCount = 2
        wag = dog.wag
    )");
    EXPECT_EQ(Text("doubled"), "a method");
    // The new setter stores 2 + 1 = 3 and the new getter multiplies by 100; the old setter would
    // have led to 200.
    EXPECT_EQ(Number("wag"), 300);
}

TEST_F(BindingTest, EntriesRegisteredAtAClassPathBeforeTheClassStayUnderIt) {
    // Touch() is compared with > 0 because its counter is shared by the whole process; the check
    // holds whatever count earlier calls left.
    ExpectEach(std::array<ExprCase, 3>{{
        {"Registry.Mood.Happy", "3"},
        {"Registry.Version()", "2"},
        {"Registry.Instance():Touch() > 0 and rawequal(Registry.Instance(), Registry.Instance())", "true"},
    }});
}

TEST_F(BindingTest, DestroyedObjectsReadAsAbsent) {
    Run(R"(
        go = GameObject.Create("doomed")
        dog = go:AddDog()
    )");
    engine::GameObject* go = engine::GameObject::Find("doomed");
    ASSERT_NE(go, nullptr);
    // Destroyed at once, with no frame in between, so the next chunk already holds userdata of
    // dead objects. The dog goes with its game object.
    engine::DestroyImmediate(go);
    Run(R"(
        deadNil = IsNil(dog)
        aliveNil = IsNil(Registry.Instance())
        deadText = tostring(dog)
        deadEqual = (dog == go)
        ok, err = pcall(function() return dog:Speak(1) end)
        ok2, err2 = pcall(function() return dog.legs end)
        ok3, err3 = pcall(function() return go.name end)
        ok4, err4 = pcall(function() return dog:Fetch("stick") end)
    )");
    EXPECT_TRUE(Bool("deadNil"));
    EXPECT_FALSE(Bool("aliveNil"));
    EXPECT_EQ(Text("deadText"), "null");
    // Two different destroyed objects compare equal, since each reads as null.
    EXPECT_TRUE(Bool("deadEqual"));
    EXPECT_FALSE(Bool("ok"));
    // The message names the class that declares the method, Pet, and the class of the dead object,
    // Dog.
    EXPECT_NE(Text("err").find("Pet.Speak: argument #1 is a destroyed Dog"), std::string::npos) << Text("err");
    EXPECT_FALSE(Bool("ok2"));
    EXPECT_NE(Text("err2").find("destroyed Dog"), std::string::npos) << Text("err2");
    EXPECT_FALSE(Bool("ok3"));
    // A method of the object's own class as much as one it inherits.
    EXPECT_FALSE(Bool("ok4"));
    EXPECT_NE(Text("err4").find("Dog.Fetch: argument #1 is a destroyed Dog"), std::string::npos) << Text("err4");

    // A native call handing back a destroyed object gives nil.
    auto* host = engine::GameObject::Create("host");
    Dog* dog = host->AddComponent<Dog>();
    Run("host = GameObject.Create('h2')");
    // Puts the native object in a script global, so that GetPet can be asked after its Dog is
    // gone.
    lua::PushObject(L, host);
    lua_setglobal(L, "hostObj");
    engine::DestroyImmediate(dog);
    Run("petAfter = hostObj:GetPet() == nil");
    EXPECT_TRUE(Bool("petAfter"));
    // A new object at a reused address never gets the dead userdata.
    Run("fresh = GameObject.Create('fresh'); freshName = fresh.name");
    EXPECT_EQ(Text("freshName"), "fresh");

    // The sweep drops the cache's dead entries; what scripts hold still reads as destroyed.
    EXPECT_GE(lua::SweepDeadObjects(L), 1);
    // The first sweep took out every dead entry, so a second one right after it finds none.
    EXPECT_EQ(lua::SweepDeadObjects(L), 0);
    Run("stillNil = IsNil(dog); freshAgain = fresh.name");
    EXPECT_TRUE(Bool("stillNil"));
    EXPECT_EQ(Text("freshAgain"), "fresh");
}

TEST_F(BindingTest, ErrorsAreCaughtAfterNativeCleanup) {
    // The flag is static, so it is cleared here to make sure that a true value comes from this
    // call.
    Sentinel::destroyed = false;
    Run("ok, err = pcall(Native.Throw, 'now')");
    // The exception had to unwind the native frame before it became a Lua error. A Lua error that
    // jumped straight out could leave the destructor unrun.
    EXPECT_TRUE(Sentinel::destroyed);
    EXPECT_FALSE(Bool("ok"));
    EXPECT_NE(Text("err").find("Native.Throw: boom now"), std::string::npos);

    // A failing call from native code is logged once, with its trace, and yields nothing.
    Run("function Fails() local t = nil; return t.x end");
    lua::LuaFunction f;
    lua_getglobal(L, "Fails");
    // FromStack takes a reference and leaves the value on the stack, so the caller still has to
    // pop it.
    f = lua::LuaFunction::FromStack(L, -1);
    lua_pop(L, 1);
    log.Clear();
    EXPECT_FALSE(f.Call());
    EXPECT_FALSE(f.Invoke<int>().has_value());
    // Two failing calls, Call and Invoke, give one entry each.
    ASSERT_EQ(log.Count("LuaException: "), 2u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "attempt to index local 't'"));
    EXPECT_TRUE(log.Contains("stack traceback:"));

    // Script errors of chunks reach the native caller.
    EXPECT_THROW(state->DoString("error('stop here')"), lua::LuaError);
    EXPECT_THROW(state->DoFile("nowhere/Missing"), lua::LuaError);
    try {
        state->DoFile("nowhere/Missing");
    } catch (const lua::LuaError& e) {
        EXPECT_STREQ(e.what(), "cannot open nowhere/Missing: No such file or directory");
    }
}

TEST_F(BindingTest, FailingCallsAreTracedFromTheBaseAndFromNestedCalls) {
    // The handler kept at the base of the main thread must be there (or be pushed) whatever the
    // stack held: emptied by the host, with values left on it, or inside a native function whose
    // first argument is itself a function, where slot 1 is not the base's.
    Run("function Fails() local t = nil; return t.x end");
    lua_getglobal(L, "Fails");
    lua::LuaFunction fails = lua::LuaFunction::FromStack(L, -1);
    lua_pop(L, 1);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"after the host emptied the stack", [&] {
             // Clears the whole stack, including whatever was kept at its base for tracing, before
             // the failing call.
             state->EmptyStack();
             EXPECT_FALSE(fails.Call());
         }},
        {"with values left on the stack", [&] {
             lua_pushnumber(L, 1);
             lua_pushvalue(L, -1);
             EXPECT_FALSE(fails.Call(2));
             lua_pop(L, 2);
         }},
        {"the call after a failure", [&] { EXPECT_FALSE(fails.Invoke<int>().has_value()); }},
        {"from a native function a script called", [&] {
             // The script's function fails inside a std::function that must return an int, so
             // Native.Later gets 0. The outer chunk goes on, and the failure is logged once, not
             // again at the outer level.
             Run("r = Native.Later(function(n) local t = nil; return t.x end)");
             EXPECT_EQ(Number("r"), 0);
         }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // A guard for each case ties an imbalance to the call that caused it. Each case must leave
        // the stack as deep as it found it.
        lua::StackGuard guard(L);
        log.Clear();
        call();
        EXPECT_TRUE(guard.Balanced()) << guard.Delta();
        ASSERT_EQ(log.Count("LuaException: "), 1u);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "attempt to index local 't'"));
        EXPECT_TRUE(log.Contains("stack traceback:"));
    }
}

TEST_F(BindingTest, ReferencesAreReleasedAndInertAfterClose) {
    Run("function Add(a, b) return a + b end; tbl = { n = 4 }");
    lua_getglobal(L, "Add");
    lua::LuaFunction add = lua::LuaFunction::FromStack(L, -1);
    lua_getglobal(L, "tbl");
    lua::LuaTable tbl = lua::LuaTable::FromStack(L, -1);
    // The references keep both values alive from here on; the stack slots are no longer needed.
    lua_pop(L, 2);
    EXPECT_EQ(add.Invoke<int>(2, 3).value_or(0), 5);
    auto values = add.CallValues(1.5, 2);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].AsNumber(), 3.5);
    EXPECT_EQ(tbl.Get<int>("n").value_or(0), 4);
    tbl.Set("n", 9);
    EXPECT_EQ(tbl.Get<int>("n").value_or(0), 9);

    // The last copy going frees the value for the collector.
    Run("weak = setmetatable({}, { __mode = 'k' }); held = {}; weak[held] = true");
    // The weak-keyed table does not keep its key alive, so counting its entries tells whether
    // something else still does. Once the global is cleared, only the native references are left.
    lua_getglobal(L, "held");
    lua::LuaRef probe = lua::LuaRef::FromStack(L, -1);
    lua_pop(L, 1);
    lua::LuaRef copy = probe;
    Run("held = nil; collectgarbage(); collectgarbage(); n = 0; for _ in pairs(weak) do n = n + 1 end");
    EXPECT_EQ(Number("n"), 1);
    probe.reset();
    Run("collectgarbage(); collectgarbage(); n = 0; for _ in pairs(weak) do n = n + 1 end");
    EXPECT_EQ(Number("n"), 1);  // the copy still holds it
    // Assigning an empty reference releases the last hold, so the next collection may take the
    // table and the count drops to 0.
    copy = lua::LuaRef();
    Run("collectgarbage(); collectgarbage(); n = 0; for _ in pairs(weak) do n = n + 1 end");
    EXPECT_EQ(Number("n"), 0);

    log.Clear();
    // Each reference made before this point must now fail quietly: calls return false or an empty
    // result, Set does nothing, and nothing is logged.
    state->Close();
    EXPECT_FALSE(add.valid());
    EXPECT_FALSE(add.Call(1, 2));
    EXPECT_FALSE(add.Invoke<int>(1, 2).has_value());
    EXPECT_TRUE(add.CallValues().empty());
    EXPECT_FALSE(tbl.Get<int>("n").has_value());
    tbl.Set("n", 1);
    // The captured copy is inert as well, as with a callback that native code still stores after
    // its state has closed.
    std::function<void()> callback = [f = add] { f.Call(); };
    callback();
    EXPECT_TRUE(log.Lines().empty());
    add.reset();  // releasing after close touches nothing
    state->Close();  // twice is harmless
}

TEST_F(BindingTest, StackStaysBalancedOverManyCalls) {
    Run(R"(
        function Echo(a, b) return a, b end
        function Bad() error("bad") end
        dogs = GameObject.Create("bench"):AddDog()
    )");
    lua_getglobal(L, "Echo");
    lua::LuaFunction echo = lua::LuaFunction::FromStack(L, -1);
    lua_getglobal(L, "Bad");
    lua::LuaFunction bad = lua::LuaFunction::FromStack(L, -1);
    lua_pop(L, 2);
    // The level is global, so Info is put back at the end. The errors from Bad are above this
    // level and still pass.
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    // Taken after the setup, so only what the loop leaves behind counts. One slot leaked per pass
    // would show as a difference of 10000.
    lua::StackGuard guard(L);
    for (int i = 0; i < 10000; ++i) {
        // Echo returns two values, while Call wants none and Invoke one; the rest must be dropped
        // from the stack each time.
        echo.Call(i, "x");
        (void)echo.Invoke<int>(i);
        (void)echo.CallValues(i, glm::vec3(1.0f));
        if (i % 100 == 0) bad.Call();
        // A function is on the stack only when PushFunction returns true, and PCall then consumes
        // it. The failed lookup in the next statement must leave nothing behind.
        if (state->PushFunction("Echo")) state->PCall(0, 0);
        (void)state->PushFunction("Missing.Function");
        if (i % 1000 == 0) state->DoString("for i = 1, 100 do local s = dogs:Speak(1); local l = dogs.legs end");
    }
    EXPECT_TRUE(guard.Balanced()) << guard.Delta();
    engine::Log::SetMinLevel(engine::LogLevel::Info);
}

TEST_F(BindingTest, MemberListingNamesInheritedMembers) {
    auto members = lua::ListMembers(L, "Zoo.Dog");
    auto has = [&](const char* n) { return std::find(members.begin(), members.end(), n) != members.end(); };
    // The names come from each level of the chain: Fetch from Dog, enabled from Behaviour,
    // gameObject from Component and name from Object.
    for (const char* n : {"Fetch", "Speak", "legCount", "population", "Kingdom", "enabled", "gameObject", "name"})
        EXPECT_TRUE(has(n)) << n;
    // Touch belongs to Registry, which is not among Dog's bases.
    EXPECT_FALSE(has("Touch"));
}

TEST_F(BindingTest, CloseDuringACallWaitsForTheOutermostCall) {
    // A script closing its state, or dropping the object, from inside a nested call: the call
    // runs to its end and its result is read, references go inert at once, and the state is
    // freed when the outermost native call returns.
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "closed");
        auto run = [&] {
            // Points at the fixture's own unique_ptr, so a reset from inside the script empties
            // the state member checked at the end.
            g_stateOwner = &state;
            g_dropState = drop;
            Run(R"(
                function Inner()
                    Native.CloseOwnState()
                    local t = {}
                    for i = 1, 1000 do t[i] = tostring(i) .. "x" end
                    collectgarbage()
                    return #t
                end
                function Outer(n) return Inner() + n end
            )");
            lua_getglobal(L, "Outer");
            lua::LuaFunction outer = lua::LuaFunction::FromStack(L, -1);
            lua_pop(L, 1);
            // Taken before the call, because in the dropped case state is null afterwards and the
            // token is the only way left to see whether Lua was freed.
            std::shared_ptr<lua::StateToken> token = state->token();
            // Inner builds 1000 strings and runs a collection after the close, which needs a
            // working heap. Its 1000 and the argument 5 give 1005, so the result was still read.
            EXPECT_EQ(outer.Invoke<int>(5).value_or(0), 1005);
            EXPECT_FALSE(outer.valid());
            EXPECT_EQ(token->L, nullptr);
            EXPECT_EQ(token->live, nullptr);  // freed
            EXPECT_EQ(state == nullptr, drop);
        };
        // Both passes start from an open state, since the closing takes place in the child
        // process.
        EXPECT_IN_CHILD(run(), 30);
    }
}

TEST_F(BindingTest, ScriptsCannotRunProgramsEndTheProcessOrLoadNativeCode) {
    // Left out of every state; what scripts do use stays.
    const ExprCase cases[] = {
        {"type(os.execute)", "nil"},
        {"type(io.popen)", "nil"},
        {"type(os.exit)", "nil"},
        {"type(package.loadlib)", "nil"},
        {"(pcall(require, 'ffi'))", "false"},
        // A C library found along a script-set search path is not loaded either.
        {"(pcall(function() package.cpath = '/usr/lib/x86_64-linux-gnu/lua/5.1/?.so'; return require('lpeg') end))",
         "false"},
        {"type(os.time) .. type(os.clock) .. type(io.open) .. type(require) .. type(string.format)",
         "functionfunctionfunctionfunctionfunction"},
        {"tostring(2LL ^ 62)", "4611686018427387904LL"},
    };
    // The extra parentheses keep only pcall's first result, the success flag. Boxed 64-bit
    // integers still work although the ffi module cannot be required.
    ExpectEach(cases);
}

TEST_F(BindingTest, OneObjectHasOneUserdataWhateverTypeItIsPushedAs) {
    // Pushed as Behaviour, then as Pet, then as Behaviour again: one userdata, which answers as
    // the most derived class it was pushed as.
    auto* go = engine::GameObject::Create("cattery");
    Cat* cat = go->AddComponent<Cat>();
    // The template argument sets the type it is pushed as; the object is the same Cat each time.
    lua::Stack<engine::Behaviour*>::Push(L, cat);
    lua_setglobal(L, "asBehaviour");
    lua::Stack<Pet*>::Push(L, cat);
    lua_setglobal(L, "asPet");
    lua::Stack<engine::Behaviour*>::Push(L, cat);
    lua_setglobal(L, "again");
    Run(R"(
        same = rawequal(asBehaviour, asPet) and rawequal(asPet, again)
        local seen = { [asBehaviour] = "found" }
        hit = seen[asPet]
        speak = again:Speak(2)
    )");
    EXPECT_TRUE(Bool("same"));
    EXPECT_EQ(Text("hit"), "found");
    // The last push was as a Behaviour, which has no Speak, so a push as a base class does not
    // take away what the Pet push gave.
    EXPECT_EQ(Text("speak"), "....");
}

TEST_F(BindingTest, AnInterruptEndsTheRunningScriptOnlyUntilItsOutermostCallReturns) {
    // As a stop signal arriving while a script loops and catches what it can: the script ends
    // with the interruption, logged once; calls after it run normally. A state not in a call at
    // the time is left alone.
    lua::LuaState idle;
    auto run = [&] {
        // The stop is requested from within the running script. Its pcall sits inside an endless
        // loop, so an interruption that pcall could swallow would never let the chunk end.
        std::string error = RunError(R"(
            Native.RequestStop()
            while true do pcall(function() while true do local _ = os.time() end end) end
        )");
        EXPECT_NE(error.find("interrupted: stop requested"), std::string::npos) << error;
        EXPECT_EQ(log.Count("LuaState: stop requested, interrupting the running script"), 1u);
        // A stop request that was still pending would cut this loop short of 10000.
        Run("after = 0; for i = 1, 10000 do after = after + 1 end");
        EXPECT_EQ(Number("after"), 10000);
        idle.DoString("idleRan = true");
        lua_getglobal(idle.L(), "idleRan");
        EXPECT_TRUE(lua_toboolean(idle.L(), -1));
    };
    EXPECT_IN_CHILD(run(), 20);
}

// The profiler's script heap is the state's own count: a held array of 2^20 numbers (8 MiB)
// shows in it, and leaves it once collected.
TEST_F(BindingTest, TheProfilersScriptHeapIsTheStatesCount) {
    // 2^20 slots of 8 bytes make 8388608 bytes; the slack of 65536 covers small allocations by the
    // script and the state.
    constexpr double kArray = 8 << 20, kSlack = 64 << 10;
    // Collects first, so the baseline holds no garbage that could vanish later and distort the
    // difference.
    state->LuaGC();
    const double used = engine::Profiler::GetScriptHeapUsed();
    EXPECT_GT(used, 0);
    EXPECT_EQ(engine::Profiler::GetScriptHeapSize(), engine::Profiler::GetScriptHeapUsed());
    // The collection at the end of the chunk clears the smaller arrays outgrown while filling,
    // which would otherwise count on top of the final one.
    Run("held = {} for i = 1, 2^20 - 1 do held[i] = i end collectgarbage()");
    EXPECT_NEAR(engine::Profiler::GetScriptHeapUsed() - used, kArray, kSlack);
    Run("held = nil");
    state->LuaGC();
    EXPECT_NEAR(engine::Profiler::GetScriptHeapUsed(), used, kSlack);
    // Destroys the state ahead of the fixture's TearDown, whose own reset then finds an empty
    // pointer and does nothing.
    state.reset();
    EXPECT_EQ(engine::Profiler::GetScriptHeapUsed(), 0u);
}
