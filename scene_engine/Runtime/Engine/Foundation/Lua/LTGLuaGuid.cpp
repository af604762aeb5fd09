// The script class "Guid": built from two decimal texts (numbers are read as
// their script text), equality, text form and "isEmpty".  A part that is not
// an optional "-" and digits, or whose value does not fit 64 bits, makes the
// constructor return no result; "-" negates modulo 2^64.
#include <lua.hpp>

#include <cinttypes>
#include <string>

#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

bool parsePart(const std::string& text, uint64_t* out) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i >= text.size()) return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    *out = negative ? uint64_t(0) - value : value;
    return true;
}

int construct(lua_State* L, int first) {
    if (lua_gettop(L) - first + 1 != 2) return 0;
    uint64_t a = 0, b = 0;
    if (!parsePart(lua_to<std::string>(L, first), &a) || !parsePart(lua_to<std::string>(L, first + 1), &b)) return 0;
    return pushValue(L, Guid(a, b));
}

int equal(lua_State* L) {
    const Guid* a = lua_to_primitive<Guid>(L, 1);
    const Guid* b = lua_to_primitive<Guid>(L, 2);
    return pushBool(L, a && b && *a == *b);
}

int toString(lua_State* L) {
    const Guid* g = lua_to_primitive<Guid>(L, 1);
    if (!g) return pushBool(L, true);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Guid(%" PRIu64 ", %" PRIu64 ")", g->data[0], g->data[1]);
    lua_pushstring(L, buf);
    return 1;
}

int isEmpty(lua_State* L) {
    const Guid* g = lua_to_primitive<Guid>(L, 1);
    return g ? pushBool(L, g->isZero()) : 0;
}

}  // namespace

void registerLuaGuid() {
    using T = Guid;
    LuaPrimitive<T>::s_construct = construct;
    metamethod<T, equal>("__eq");
    metamethod<T, toString>("__tostring");
    method<T, isEmpty>("isEmpty");
}

}  // namespace LustrinEngine
