#pragma once
// Test support: scripted stand-ins for vision modules.  Each double registers
// its function table while alive (one double of a kind at a time), logs every
// call with its arguments, answers each function with the code its table says
// (0 by default) and writes the records a test put into it.  Handles are
// distinct tokens, counted so that tests can see leaks and double releases.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vision {
namespace testing {

class ScriptedModule {
public:
    // Calls in order, as "Function(arg=value, ...)".
    std::vector<std::string> calls;
    // Answer per function name; functions not named answer 0.  Looked up
    // without building a string, so answering allocates nothing.
    std::map<std::string, int32_t, std::less<>> answers;
    // Off: calls are answered but not logged (nothing is allocated per call).
    bool logging = true;

    int32_t answer(const char* function) const;
    // Calls whose text starts with the prefix.
    int count(const std::string& prefix) const;
    // The last call starting with the prefix, or "".
    std::string last(const std::string& prefix) const;
    void clearCalls() { calls.clear(); }

    int liveHandles() const { return static_cast<int>(m_live.size()); }
    int createdHandles() const { return m_created; }
    int badReleases() const { return m_badReleases; }
    bool isLive(const void* handle) const { return m_live.count(handle) != 0; }
    // "h<n>", the creation number of a handle, for logged arguments.
    std::string name(const void* handle) const;

protected:
    ScriptedModule() = default;
    ~ScriptedModule();
    ScriptedModule(const ScriptedModule&) = delete;
    ScriptedModule& operator=(const ScriptedModule&) = delete;

    void log(std::string call);
    void* newHandle();
    // False (and counted) for a handle that is not live.
    bool dropHandle(const void* handle);

    // Bodies the doubles' functions share, each logged and answered under
    // `function`.  A create without arguments: a new handle when the answer is
    // 0, logged as "F()".
    int32_t createHandle(const char* function, void** handle);
    // Logged as "F(handle=hN)", the handle dropped, answered 0.
    int32_t releaseHandle(const char* function, void* handle);
    // A model load logged as "F(handle=hN, kind=K, model=text)".
    int32_t loadModel(const char* function, void* handle, int32_t kind, const char* data, int64_t size);
    // A float parameter logged as "F(handle=hN, id=I, value=V)", V as %g.
    int32_t setFloatParam(const char* function, void* handle, int32_t id, float value);
    // Frees memory a double handed out and counts it in `live`; logged as "F()".
    template <class Memory>
    void freeCounted(const char* function, Memory* memory, int& live) {
        log(std::string(function) + "()");
        if (memory) --live;
        delete memory;
    }

public:
    // The model bytes as text, up to the first line end: fixtures name themselves.
    static std::string modelText(const char* data, int64_t size);
    // A number as the shortest text that reads back to it ("2", "0.5").
    static std::string numberText(float value);

private:
    std::unordered_set<const void*> m_live;
    std::unordered_map<const void*, int> m_names;
    int m_created = 0;
    int m_badReleases = 0;
};

}  // namespace testing
}  // namespace vision
