#include "vision/api/testing/ScriptedModule.h"

#include <algorithm>
#include <cstdio>

namespace vision {
namespace testing {

ScriptedModule::~ScriptedModule() {
    for (const void* handle : m_live) delete static_cast<const char*>(handle);
}

int32_t ScriptedModule::answer(const char* function) const {
    auto found = answers.find(function);
    return found == answers.end() ? 0 : found->second;
}

int ScriptedModule::count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&prefix](const std::string& call) {
        return call.compare(0, prefix.size(), prefix) == 0;
    }));
}

std::string ScriptedModule::last(const std::string& prefix) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    }
    return std::string();
}

std::string ScriptedModule::name(const void* handle) const {
    if (!handle) return "null";
    auto found = m_names.find(handle);
    return found == m_names.end() ? "unknown" : "h" + std::to_string(found->second);
}

void ScriptedModule::log(std::string call) {
    if (logging) calls.push_back(std::move(call));
}

void* ScriptedModule::newHandle() {
    char* handle = new char(0);
    m_live.insert(handle);
    m_names[handle] = ++m_created;
    return handle;
}

bool ScriptedModule::dropHandle(const void* handle) {
    if (!handle || !m_live.erase(handle)) {
        ++m_badReleases;
        return false;
    }
    delete static_cast<const char*>(handle);
    return true;
}

int32_t ScriptedModule::createHandle(const char* function, void** handle) {
    const int32_t code = answer(function);
    if (code == 0 && handle) *handle = newHandle();
    log(std::string(function) + "()");
    return code;
}

int32_t ScriptedModule::releaseHandle(const char* function, void* handle) {
    log(std::string(function) + "(handle=" + name(handle) + ")");
    dropHandle(handle);
    return 0;
}

int32_t ScriptedModule::loadModel(const char* function, void* handle, int32_t kind, const char* data, int64_t size) {
    log(std::string(function) + "(handle=" + name(handle) + ", kind=" + std::to_string(kind) +
        ", model=" + modelText(data, size) + ")");
    return answer(function);
}

int32_t ScriptedModule::setFloatParam(const char* function, void* handle, int32_t id, float value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    log(std::string(function) + "(handle=" + name(handle) + ", id=" + std::to_string(id) + ", value=" + text + ")");
    return answer(function);
}

std::string ScriptedModule::modelText(const char* data, int64_t size) {
    if (!data || size <= 0) return std::string();
    std::string text(data, static_cast<size_t>(std::min<int64_t>(size, 64)));
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string ScriptedModule::numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace testing
}  // namespace vision
