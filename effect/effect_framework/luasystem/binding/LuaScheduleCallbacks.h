#pragma once
// Script functions that a scheduler keeps by key and fires with the elapsed time.
//
// The mini-game director's scheduler keeps one of these: scheduling a script
// function stores it under its key, each tick of that schedule calls fire(key,
// elapsed), and removing the schedule drops the function.  A tick whose key has
// no function any more is logged instead of calling anything.  All calls happen
// on the thread that owns the script state; the functions must be released
// (clear) before that state closes.

#include <string>
#include <unordered_map>

#include "effect/effect_framework/luasystem/LuaPlus.h"

class LuaScheduleCallbacks {
public:
    // Keeps `function` under `key`, replacing an earlier one; false unless it is a function.
    bool keep(const std::string& key, const LuaPlus::LuaObject& function);
    bool remove(const std::string& key);
    bool contains(const std::string& key) const { return m_functions.count(key) != 0; }
    size_t size() const { return m_functions.size(); }
    // Calls the function kept under `key` with the elapsed time (its result is dropped).
    void fire(const std::string& key, float elapsed);
    void clear() { m_functions.clear(); }

private:
    std::unordered_map<std::string, LuaPlus::LuaObject> m_functions;
};
