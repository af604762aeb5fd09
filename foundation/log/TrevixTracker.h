#pragma once
// Usage events: a tracker builds one flat JSON object and, once complete, hands
// it to every usage callback the app registered.  A tracker is used by one
// thread; delivery is serialised by the reporter's lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace VQEBasic {

// A usage callback: (event name, JSON text, category).  Its result is ignored.
using TrevixFunc = int (*)(const char* event, const char* json, const char* category);

constexpr const char* kTrevixVersion = "9.6.0";

class TrevixReporter {
public:
    static TrevixReporter* GetSingleton();

    void add(TrevixFunc func);
    void remove(TrevixFunc func);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }
    void report(const char* event, const char* json, const char* category);

private:
    TrevixReporter() = default;
    std::mutex m_lock;
    volatile bool m_enabled = true;
    std::vector<TrevixFunc> m_callbacks;
};

void effect_add_trevix_func(TrevixFunc func);
void effect_remove_trevix_func(TrevixFunc func);
void enable_trevix_report(bool enabled);

// Appends `text` to `out` with JSON string escaping (quote, backslash, control characters).
void appendJsonEscaped(std::string& out, const char* text, size_t length);
inline void appendJsonEscaped(std::string& out, const std::string& text) {
    appendJsonEscaped(out, text.data(), text.size());
}

class TrevixTracker {
public:
    TrevixTracker() : TrevixTracker(std::string(), std::string()) {}
    TrevixTracker(const char* event, const char* category);
    TrevixTracker(std::string event, std::string category);
    ~TrevixTracker();
    TrevixTracker(const TrevixTracker&) = delete;
    TrevixTracker& operator=(const TrevixTracker&) = delete;

    void setInfo(const std::string& event, const std::string& category);

    void putVal(const std::string& key, int value);
    void putVal(const std::string& key, int64_t value);
    void putVal(const std::string& key, uint64_t value);
    void putVal(const std::string& key, float value);
    void putVal(const std::string& key, double value);
    void putVal(const std::string& key, const std::string& value);
    void putVal(const std::string& key, const char* value);

    void putVals(const std::string& key, int count, const int* values);
    void putVals(const std::string& key, int count, const int64_t* values);
    void putVals(const std::string& key, int count, const uint64_t* values);
    void putVals(const std::string& key, int count, const float* values);
    void putVals(const std::string& key, int count, const double* values);
    void putVals(const std::string& key, const std::vector<std::string>& values);

    // Delivers the event once; later calls do nothing.
    void flush();

    const std::string& body() const { return m_body; }
    bool flushed() const { return m_flushed; }

private:
    void beginPair(const std::string& key);
    void putRaw(const std::string& key, const std::string& number);
    template <typename T>
    void putNumbers(const std::string& key, int count, const T* values);

    std::string m_event;
    std::string m_category;
    std::string m_body;
    bool m_flushed = false;
};

class ApiTrevixTracker : public TrevixTracker {
public:
    ApiTrevixTracker(const char* event, const char* category);
    ~ApiTrevixTracker();

    void setApiName(const std::string& name) { m_apiName = name; }
    void setApiResult(int result) { m_apiResult = result; }

    void addApiParam(const std::string& key, const std::string& value);
    void addApiParam(const std::string& key, const char* value);
    void addApiParam(const std::string& key, bool value);
    void addApiParam(const std::string& key, int value);
    void addApiParam(const std::string& key, unsigned int value);
    void addApiParam(const std::string& key, uint64_t value);
    void addApiParam(const std::string& key, float value);
    void addApiParam(const std::string& key, double value);

    const std::string& apiParams() const { return m_apiParams; }

private:
    std::string m_version = kTrevixVersion;
    std::string m_apiName;
    std::string m_apiParams;
    int m_apiResult = 0;
};

class EffectApiTrevixTracker : public ApiTrevixTracker {
public:
    EffectApiTrevixTracker() : ApiTrevixTracker("effect_api", "behavior") {}
};

class AlgorithmApiTrevixTracker : public ApiTrevixTracker {
public:
    AlgorithmApiTrevixTracker() : ApiTrevixTracker("algo_api", "behavior") {}
};

class BasicTrevixTracker : public TrevixTracker {
public:
    BasicTrevixTracker(const char* event, const char* category);

private:
    std::string m_version = kTrevixVersion;
    std::string m_platform;
};

class PolicySafeTracker : public BasicTrevixTracker {
public:
    using BasicTrevixTracker::BasicTrevixTracker;
    // Stores the pair with every "face" in key and value replaced by "cake".
    void putValSafe(const std::string& key, const std::string& value);
};

// Replaces every occurrence of `word` in `text`; replacements are not searched again.
void replaceAll(std::string& text, const std::string& word, const std::string& replacement);

}  // namespace VQEBasic
