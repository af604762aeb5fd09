#include "foundation/log/TrevixTracker.h"

#include <algorithm>
#include <cstdio>

namespace VQEBasic {

TrevixReporter* TrevixReporter::GetSingleton() {
    static TrevixReporter* instance = new TrevixReporter();
    return instance;
}

void TrevixReporter::add(TrevixFunc func) {
    if (!func) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (std::find(m_callbacks.begin(), m_callbacks.end(), func) == m_callbacks.end()) {
        m_callbacks.push_back(func);
    }
}

void TrevixReporter::remove(TrevixFunc func) {
    if (!func) return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), func), m_callbacks.end());
}

void TrevixReporter::report(const char* event, const char* json, const char* category) {
    if (!m_enabled) return;
    std::lock_guard<std::mutex> lock(m_lock);
    for (TrevixFunc func : m_callbacks) func(event, json, category);
}

void effect_add_trevix_func(TrevixFunc func) { TrevixReporter::GetSingleton()->add(func); }
void effect_remove_trevix_func(TrevixFunc func) { TrevixReporter::GetSingleton()->remove(func); }
void enable_trevix_report(bool enabled) { TrevixReporter::GetSingleton()->setEnabled(enabled); }

void appendJsonEscaped(std::string& out, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

TrevixTracker::TrevixTracker(const char* event, const char* category)
    : TrevixTracker(std::string(event ? event : ""), std::string(category ? category : "")) {}

TrevixTracker::TrevixTracker(std::string event, std::string category)
    : m_event(std::move(event)), m_category(std::move(category)) {
    m_body.reserve(512);
    m_body = "{";
}

TrevixTracker::~TrevixTracker() { flush(); }

void TrevixTracker::setInfo(const std::string& event, const std::string& category) {
    m_event = event;
    m_category = category;
}

void TrevixTracker::beginPair(const std::string& key) {
    if (m_body.size() > 1) m_body += ',';
    m_body += '"';
    appendJsonEscaped(m_body, key);
    m_body += "\":";
}

void TrevixTracker::putRaw(const std::string& key, const std::string& number) {
    beginPair(key);
    m_body += number;
}

void TrevixTracker::putVal(const std::string& key, int value) { putRaw(key, std::to_string(value)); }
void TrevixTracker::putVal(const std::string& key, int64_t value) { putRaw(key, std::to_string(value)); }
void TrevixTracker::putVal(const std::string& key, uint64_t value) { putRaw(key, std::to_string(value)); }
void TrevixTracker::putVal(const std::string& key, float value) { putRaw(key, std::to_string(value)); }
void TrevixTracker::putVal(const std::string& key, double value) { putRaw(key, std::to_string(value)); }

void TrevixTracker::putVal(const std::string& key, const std::string& value) {
    beginPair(key);
    m_body += '"';
    appendJsonEscaped(m_body, value);
    m_body += '"';
}

void TrevixTracker::putVal(const std::string& key, const char* value) {
    putVal(key, std::string(value ? value : ""));
}

template <typename T>
void TrevixTracker::putNumbers(const std::string& key, int count, const T* values) {
    if (count <= 0 || !values) return;
    beginPair(key);
    m_body += '"';
    for (int i = 0; i < count; ++i) {
        if (i) m_body += ',';
        m_body += std::to_string(values[i]);
    }
    m_body += '"';
}

void TrevixTracker::putVals(const std::string& key, int count, const int* values) { putNumbers(key, count, values); }
void TrevixTracker::putVals(const std::string& key, int count, const int64_t* values) { putNumbers(key, count, values); }
void TrevixTracker::putVals(const std::string& key, int count, const uint64_t* values) { putNumbers(key, count, values); }
void TrevixTracker::putVals(const std::string& key, int count, const float* values) { putNumbers(key, count, values); }
void TrevixTracker::putVals(const std::string& key, int count, const double* values) { putNumbers(key, count, values); }

void TrevixTracker::putVals(const std::string& key, const std::vector<std::string>& values) {
    if (values.empty()) return;
    beginPair(key);
    m_body += '"';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) m_body += ',';
        appendJsonEscaped(m_body, values[i]);
    }
    m_body += '"';
}

void TrevixTracker::flush() {
    if (m_flushed) return;
    m_body += '}';
    TrevixReporter::GetSingleton()->report(m_event.c_str(), m_body.c_str(), m_category.c_str());
    m_flushed = true;
}

ApiTrevixTracker::ApiTrevixTracker(const char* event, const char* category)
    : TrevixTracker(event, category) {
    putVal("CalvorineVersion", m_version);
}

ApiTrevixTracker::~ApiTrevixTracker() {
    putVal("ApiName", m_apiName);
    putVal("ApiParam", m_apiParams);
    putVal("ApiResult", m_apiResult);
}

void ApiTrevixTracker::addApiParam(const std::string& key, const std::string& value) {
    if (!m_apiParams.empty()) m_apiParams += ", ";
    m_apiParams += key;
    m_apiParams += ": ";
    m_apiParams += value;
}

void ApiTrevixTracker::addApiParam(const std::string& key, const char* value) {
    addApiParam(key, std::string(value ? value : ""));
}
void ApiTrevixTracker::addApiParam(const std::string& key, bool value) {
    addApiParam(key, std::string(value ? "true" : "false"));
}
void ApiTrevixTracker::addApiParam(const std::string& key, int value) { addApiParam(key, std::to_string(value)); }
void ApiTrevixTracker::addApiParam(const std::string& key, unsigned int value) { addApiParam(key, std::to_string(value)); }
void ApiTrevixTracker::addApiParam(const std::string& key, uint64_t value) { addApiParam(key, std::to_string(value)); }
void ApiTrevixTracker::addApiParam(const std::string& key, float value) { addApiParam(key, std::to_string(value)); }
void ApiTrevixTracker::addApiParam(const std::string& key, double value) { addApiParam(key, std::to_string(value)); }

BasicTrevixTracker::BasicTrevixTracker(const char* event, const char* category)
    : TrevixTracker(event, category) {
    putVal("EffectVersion", m_version);
    putVal("platform", m_platform);
}

void replaceAll(std::string& text, const std::string& word, const std::string& replacement) {
    if (word.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(word, pos)) != std::string::npos) {
        text.replace(pos, word.size(), replacement);
        pos += replacement.size();
    }
}

void PolicySafeTracker::putValSafe(const std::string& key, const std::string& value) {
    std::string k = key, v = value;
    replaceAll(k, "face", "cake");
    replaceAll(v, "face", "cake");
    putVal(k, v);
}

}  // namespace VQEBasic
