#include "effect/effect_framework/luasystem/binding/LuaScheduleCallbacks.h"

#include "foundation/log/VQELog.h"

bool LuaScheduleCallbacks::keep(const std::string& key, const LuaPlus::LuaObject& function) {
    if (!function.IsFunction()) return false;
    m_functions[key] = function;
    return true;
}

bool LuaScheduleCallbacks::remove(const std::string& key) { return m_functions.erase(key) > 0; }

void LuaScheduleCallbacks::fire(const std::string& key, float elapsed) {
    auto it = m_functions.find(key);
    if (it == m_functions.end()) {
        VQE_LOG(8, "there is no lua function of key: %s \n", key.c_str());
        return;
    }
    // Copied: the function may remove its own schedule while it runs.
    LuaPlus::LuaObject function = it->second;
    LuaPlus::LuaFunction(function).callForValue(elapsed);
}
