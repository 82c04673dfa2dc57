#pragma once
// The engine's one gateway to LuaJIT. LuaJIT's own headers stay in the .cpp
// files: a forward declaration of the state is all callers need.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/stdext/exception.h"

struct lua_State;
extern "C" {
typedef int (*lua_CFunction)(lua_State* L);
}

class LuaInterface;
class LuaObject;
using LuaObjectPtr = std::shared_ptr<LuaObject>;

// A native function callable from Lua: reads its arguments from the current
// frame, pushes its results and returns how many it pushed.
using LuaCppFunction = std::function<int(LuaInterface*)>;

// A callable for the binder (converted arguments and result), as opposed to
// the raw forms that read the stack themselves.
template<typename F>
concept LuaBindable = !std::is_convertible_v<std::remove_cvref_t<F>, lua_CFunction> &&
                      !std::is_same_v<std::remove_cvref_t<F>, LuaCppFunction> &&
                      !std::is_invocable_r_v<int, std::remove_cvref_t<F>&, LuaInterface*>;

class LuaInterface
{
public:
    // Pseudo-indexes of Lua 5.1.
    static constexpr int REGISTRY_INDEX = -10000;
    static constexpr int GLOBALS_INDEX = -10002;
    static constexpr int UPVALUE_INDEX = -10003; // first upvalue of the running closure

    // Lifecycle
    void init();
    void terminate();
    void createLuaState();
    void closeLuaState();
    void collectGarbage();
    bool hasState() const { return L != nullptr; }
    // Counts the states made, from 1: a reference taken in one means nothing in the next.
    uint64_t getStateSerial() const { return m_stateSerial; }

    // The current state: the main state, or the coroutine whose native call runs.
    lua_State* getLuaState() const { return L; }
    lua_State* getMainState() const { return m_mainState; }

    // Class registry. Every class that reaches Lua is registered with an
    // explicit Lua name; the base must be registered first.
    void registerClass(std::string_view className, std::string_view baseClass = "LuaObject");
    template<class C, class B = LuaObject>
    void registerClass(std::string_view className) { registerClassType(typeid(C), className, typeid(B)); }
    void registerClassType(std::type_index type, std::string_view className, std::type_index base);
    // Lua name of a registered type; empty when the type was never registered.
    static const std::string& registeredClassName(std::type_index type);

    void bindGlobalTableFunction(std::string_view global, std::string_view field, const LuaCppFunction& function);
    void bindGlobalTableFunction(std::string_view global, std::string_view field, lua_CFunction function);
    void bindClassMemberFunction(std::string_view global, std::string_view field, const LuaCppFunction& function);
    void bindClassMemberFunction(std::string_view global, std::string_view field, lua_CFunction function);
    void bindGlobalFunction(std::string_view name, const LuaCppFunction& function);
    void bindGlobalFunction(std::string_view name, lua_CFunction function);
    void bindClassMemberField(std::string_view className, std::string_view field,
                              const LuaCppFunction& getter, const LuaCppFunction& setter);
    void bindClassMemberField(std::string_view className, std::string_view field,
                              lua_CFunction getter, lua_CFunction setter);

    // Binder registration helpers; lua/luabinder.h defines them.
    // bindGlobalFunction("torect", [](std::string_view text) { ... });
    template<typename F>
        requires LuaBindable<F>
    void bindGlobalFunction(std::string_view name, F&& callable);
    // bindSingletonMethod<&Clock::millis, &g_clock>("g_clock", "millis");
    template<auto M, auto Instance>
    void bindSingletonMethod(std::string_view global, std::string_view field);
    template<typename F>
    void bindSingletonMethod(std::string_view global, std::string_view field, F&& callable);
    // bindClassMethod<UIWidget, &UIWidget::setVisible>("setVisible");
    template<typename C, auto M>
    void bindClassMethod(std::string_view field);
    // bindStaticFunction<UIWidget>("create", luabinder::create<UIWidget>);
    template<typename C, typename F>
    void bindStaticFunction(std::string_view field, F&& callable);

    // Objects
    void pushObject(const LuaObjectPtr& object);
    // An object's fields table appeared, was replaced or was released.
    void forgetOwnFields();
    // True only when reading field on a userdata of the object would give nil
    // through its class's own lookup, found without making a userdata; false
    // when it may give a value or cannot tell (a type not pushed yet, a
    // replaced __index). Leaves the stack as it was.
    bool lacksField(const LuaObject& object, std::string_view field);
    // The object held by an object userdata at the index; null for any other
    // value, including userdata that are not ours.
    LuaObjectPtr toObject(int index = -1);
    // The same without touching the reference count; null when not ours.
    LuaObject* toObjectPointer(int index = -1);
    LuaObjectPtr popObject();
    bool isObject(int index = -1);

    // Native functions as Lua closures.
    void pushCppFunction(const LuaCppFunction& function);
    static int liveCppFunctions(); // native function copies not yet collected

    // Calls into Lua
    // Calls the function below the arguments under the traceback handler; a
    // Lua error is logged ("Lua exception: ...") and thrown as a LuaException
    // marked logged.
    int safeCall(int numArgs = 0, int numResults = -1);
    // The same for a caller that reports the error in a line of its own: the
    // exception's text carries the traceback and nothing is logged here.
    int unloggedCall(int numArgs = 0, int numResults = -1);
    int protectedCall(int numArgs = 0, int numResults = -1);
    // The event whose handler the next protectedCall runs, so that its
    // messages name it: a global's field, or an object's (the class is named
    // only when a message needs it).
    struct RaiseName
    {
        std::string_view owner;
        const LuaObject* object = nullptr;
        std::string_view field;
    };
    void setRaiseName(const RaiseName& name) { m_raise = name; }
    std::string traceback(std::string_view message = "", int level = 0);
    [[noreturn]] void throwError(std::string_view message);
    std::string getSource(int level = 2);
    std::string describeFunction(int index = -1);
    int getCppCallbackDepth() const { return m_cppCallbackDepth; }
    bool isInCppCallback() const { return m_cppCallbackDepth != 0; }

    // Compiling and calling
    void loadBuffer(std::string_view buffer, std::string_view source);
    void call(int numArgs = 0, int numResults = 0);
    int pcall(int numArgs = 0, int errorFunctionIndex = 0);
    [[noreturn]] void error();

    // Scripts
    void loadScript(const std::string& fileName);
    int runScript(const std::string& fileName);
    void runBuffer(std::string_view buffer, std::string_view source);
    bool safeRunScript(const std::string& fileName);
    void loadFunction(std::string_view buffer, std::string_view source = "lua function buffer");
    void evaluateExpression(std::string_view expression, std::string_view source = "lua expression");
    void loadFiles(const std::string& directory, bool recursive = false, const std::string& contextFile = "");
    std::string getCurrentSourcePath();
    void getStackFunction(int level = 0);
    std::string functionSourcePath();

    // References and environments
    int ref();
    void unref(int reference);
    void getRef(int reference);
    int weakRef();
    void getWeakRef(int id);
    int getGlobalEnvironment() const { return m_globalEnvironment; }
    int newSandboxEnv();
    void setGlobalEnvironment(int environment);
    void resetGlobalEnvironment() { setGlobalEnvironment(m_globalEnvironment); }
    void getEnv(int index);
    bool setEnv(int index);

    // Stack
    int getTop();
    int stackSize() { return getTop(); }
    void pop(int n = 1);
    // Empties the current frame. Inside a native call the values are kept
    // alive until that call returns: its arguments (an object, the bytes of a
    // string view) must outlive a nested failure that empties its frame.
    void clearStack();
    void insert(int index);
    void remove(int index);
    void pushValue(int index);
    bool next(int index = -2);

    // Type tests
    std::string_view typeName(int index = -1);
    bool isNil(int index = -1);
    bool isBoolean(int index = -1);
    bool isNumber(int index = -1);
    bool isString(int index = -1);
    bool isTable(int index = -1);
    bool isFunction(int index = -1);
    bool isCFunction(int index = -1);
    bool isLuaFunction(int index = -1);
    bool isUserdata(int index = -1);
    bool isLightUserdata(int index = -1);
    bool isThread(int index = -1);

    // Conversions, without popping
    bool toBoolean(int index = -1);
    int64_t toInteger(int index = -1);
    double toNumber(int index = -1);
    std::string toString(int index = -1);
    std::string_view toStringView(int index = -1); // valid while the value stays on the stack
    std::string_view toCString(int index = -1);    // up to the first zero byte
    void* toUserdata(int index = -1);

    // Pops
    int popInteger();
    double popNumber();
    bool popBoolean();
    std::string popString();
    void* popUserdata();

    // Pushes
    void pushNil();
    void pushInteger(int64_t value); // a Lua number
    void pushNumber(double value);
    void pushBoolean(bool value);
    void pushString(std::string_view value);
    void pushString(const char* value) { pushString(std::string_view(value)); }
    void pushString(const std::string& value) { pushString(std::string_view(value)); }
    void pushLightUserdata(void* pointer);
    void pushThread();
    void pushCFunction(lua_CFunction function, int upvalues = 0);

    // Tables, fields and globals
    void newTable();
    void createTable(int arraySize, int recordSize);
    void* newUserdata(int size);
    void getField(const char* key, int index = -1);
    void getField(std::string_view key, int index = -1);
    void setField(const char* key, int index = -2);
    void setField(std::string_view key, int index = -2);
    void getTable(int index = -2);
    void setTable(int index = -3);
    void rawGet(int index = -2);
    void rawSet(int index = -3);
    void rawGeti(int n, int index = -1);
    void rawSeti(int n, int index = -2);
    bool getMetatable(int index = -1);
    void setMetatable(int index = -2);
    void getGlobal(std::string_view key);
    void setGlobal(std::string_view key);
    // Pushes global[field]; nil when the global is not a table or one of our objects.
    void getGlobalField(std::string_view global, std::string_view field);
    // Replaces the value on top with value[key], read in a protected call: a
    // script's __index may raise, and callers run outside any Lua call. A
    // failure is logged under the event's name and reads as nil.
    void readFieldProtected(std::string_view key, const RaiseName& name);
    void createGlobalTable(std::string_view name);
    void clearTable();

    // Value conversions; lua/luavaluecasts.h defines them. castValue throws
    // LuaBadValueCastException when the value does not convert.
    template<typename T>
    T castValue(int index = -1);
    template<typename T>
    T popValue();
    template<typename... T>
    int pushValues(const T&... values);
    // Pads with nil or drops from the top until the frame holds n values.
    void fitStack(int n);
    // The slot of one of our object userdata at the index of that state;
    // null for any other value.
    static LuaObjectPtr* objectSlot(lua_State* state, int index);
    // The class metatable that passed the object check last: a userdata
    // carrying it needs only its size checked (the binder's fast path).
    static const void* lastObjectMetatable() { return s_lastObjectMetatable; }

    // Guarded calls of global fields and of object fields; their definitions
    // live with the guarded calls (lua/luacallfield*.h).
    template<typename... T>
    void callGlobalField(std::string_view global, std::string_view field, const T&... args);
    template<typename R, typename... T>
    R callGlobalField(std::string_view global, std::string_view field, const T&... args);
    template<typename... T>
    int luaCallGlobalField(std::string_view global, std::string_view field, const T&... args);

    // Keeps the state a native entry point was called with current, and puts
    // the previous one back when it ends.
    class StateScope
    {
    public:
        StateScope(LuaInterface& lua, lua_State* state) : m_lua(lua), m_previous(lua.L) { lua.L = state; }
        ~StateScope() { restore(); }
        void restore() { if (m_armed) { m_lua.L = m_previous; m_armed = false; } }
        StateScope(const StateScope&) = delete;
        StateScope& operator=(const StateScope&) = delete;
    private:
        LuaInterface& m_lua;
        lua_State* m_previous;
        bool m_armed = true;
    };

    // The native-call entry: makes the calling state current, counts the call,
    // runs `body` and turns our exceptions and the standard ones into the
    // text of a Lua error, which it pushes. Returns the body's result count, or -1 with the error text on
    // the (otherwise emptied) frame; the caller then raises it with
    // raiseError, once nothing of the call is left on the C++ stack.
    template<typename Body>
    static int guardedNativeCall(lua_State* state, Body&& body);
    [[noreturn]] static void raiseError(lua_State* state);
    // The whole body of a lua_CFunction: guardedNativeCall, then the error
    // raised from this frame, after the body's own frames are gone.
    template<typename Body>
    static int nativeEntry(lua_State* state, Body&& body)
    {
        const int results = guardedNativeCall(state, std::forward<Body>(body));
        if (results < 0) [[unlikely]]
            raiseError(state);
        return results;
    }

    // What throwError throws inside a native call: the entry raises its
    // message unchanged as the Lua error.
    struct RaisedError
    {
        std::string message;
    };

private:
    friend class LuaObject;
    // Counts one native call for as long as it runs, however it ends. A Lua
    // error unwinds through it untouched, on to the protected call that
    // takes it (its anchors go with an enclosing call): no C++ handler may
    // take one.
    class NativeDepth
    {
    public:
        explicit NativeDepth(LuaInterface& lua) : m_lua(lua), m_depth(++lua.m_cppCallbackDepth) {}
        ~NativeDepth() { --m_lua.m_cppCallbackDepth; }
        int depth() const { return m_depth; }
        NativeDepth(const NativeDepth&) = delete;
        NativeDepth& operator=(const NativeDepth&) = delete;
    private:
        LuaInterface& m_lua;
        int m_depth;
    };
    // The end of the native call at `depth`: values its frame lost to
    // clearStack are released.
    void endNativeCall(int depth)
    {
        if (m_anchorDepth >= depth) [[unlikely]]
            releaseAnchors(depth);
    }
    // The same for a call left by a C++ exception of one of the kinds the
    // entry turns into a Lua error: 0 raised as is, 1 ours, 2 the library's.
    void failNativeCall(int depth, int kind, std::string text);
    void pushNativeErrorText();
    // `raise` names the event in the error line; an empty one names none.
    int tracedCall(int numArgs, int numResults, bool log, const RaiseName& raise);
    static std::string raiseLabel(const RaiseName& raise);
    std::string describeHandler(const RaiseName& raise, int keyIndex, int valueIndex);
    void anchorFrame(int top);
    void releaseAnchors(int depth);

    static inline const void* s_lastObjectMetatable = nullptr;

    lua_State* L = nullptr;
    lua_State* m_mainState = nullptr;
    uint64_t m_stateSerial = 0;
    int m_weakTableRef = -1;
    int m_cppCallbackDepth = 0;
    int m_globalEnvironment = -1;
    int m_anchorsRef = -1;
    int m_cppFunctionMetatableRef = -1;
    int m_readFieldRef = -1;
    int m_anchorDepth = 0; // the deepest native call holding anchored values
    int m_failureKind = 0;
    std::string m_failureText;
    RaiseName m_raise;
};

extern LuaInterface g_lua;

template<typename Body>
int LuaInterface::guardedNativeCall(lua_State* state, Body&& body)
{
    StateScope scope(g_lua, state);
    {
        const NativeDepth call(g_lua);
        // Any other C++ exception unwinds on too: LuaJIT's protected call
        // takes it as a "C++ exception" error.
        try {
            const int results = body();
            g_lua.endNativeCall(call.depth());
            return results;
        } catch (RaisedError& e) {
            g_lua.failNativeCall(call.depth(), 0, std::move(e.message));
        } catch (const stdext::exception& e) {
            g_lua.failNativeCall(call.depth(), 1, e.what());
        } catch (const std::exception& e) {
            g_lua.failNativeCall(call.depth(), 2, e.what());
        }
    }
    // Outside the handlers and the call's count: building the text calls Lua.
    g_lua.pushNativeErrorText();
    return -1;
}
