// The script class "DynamicBitset": built from a bit count and a number text
// (base from its prefix), from a text of "0"/"1" characters, or empty;
// equality, text form and test/any/none/set/reset.  Positions outside
// 0 .. size-1, negative ones included, are logged and change nothing.
#include <lua.hpp>

#include <climits>
#include <cstdlib>
#include <string>

#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int construct(lua_State* L, int first) {
    const int count = lua_gettop(L) - first + 1;
    if (count == 0) return pushValue(L, DynamicBitset());
    if (count == 1) {
        const std::string text = lua_to<std::string>(L, first);
        return pushValue(L, DynamicBitset(text, 0, int(text.size())));
    }
    if (count != 2) return 0;
    const lua_Number n = lua_tonumber(L, first);
    if (!(n >= 0) || n > INT_MAX) return 0;
    const std::string text = lua_to<std::string>(L, first + 1);
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
    return pushValue(L, DynamicBitset(int(n), uint64_t(value)));
}

// A position beyond int reads as out of range rather than wrapping into it.
int position(lua_State* L, int idx) {
    const lua_Number p = lua_tonumber(L, idx);
    if (!(p >= INT_MIN && p <= INT_MAX)) return -1;
    return int(p);
}

int equal(lua_State* L) {
    const DynamicBitset* a = lua_to_primitive<DynamicBitset>(L, 1);
    const DynamicBitset* b = lua_to_primitive<DynamicBitset>(L, 2);
    if (!a || !b) return 0;
    return pushBool(L, *a == *b);
}

int toString(lua_State* L) {
    const DynamicBitset* s = lua_to_primitive<DynamicBitset>(L, 1);
    if (!s) return pushBool(L, true);
    char buf[64];
    std::snprintf(buf, sizeof buf, "numbits:%d; numblock:%d; hexadecimal:0x", s->size(), s->blockCount());
    std::string text(buf);
    for (int i = s->blockCount() - 1; i >= 0; --i) {
        std::snprintf(buf, sizeof buf, "%X ", static_cast<unsigned>(s->blocks()[i]));
        text += buf;
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int test(lua_State* L) {
    const DynamicBitset* s = lua_to_primitive<DynamicBitset>(L, 1);
    return s ? pushBool(L, s->test(position(L, 2))) : 0;
}
int any(lua_State* L) {
    const DynamicBitset* s = lua_to_primitive<DynamicBitset>(L, 1);
    return s ? pushBool(L, s->any()) : 0;
}
int none(lua_State* L) {
    const DynamicBitset* s = lua_to_primitive<DynamicBitset>(L, 1);
    return s ? pushBool(L, s->none()) : 0;
}
// Both change self and return a copy of it.
int reset(lua_State* L) {
    DynamicBitset* s = lua_to_primitive<DynamicBitset>(L, 1);
    if (!s) return 0;
    s->reset(position(L, 2));
    return pushValue(L, *s);
}
int set(lua_State* L) {
    DynamicBitset* s = lua_to_primitive<DynamicBitset>(L, 1);
    if (!s) return 0;
    s->set(position(L, 2), lua_toboolean(L, 3) != 0);
    return pushValue(L, *s);
}

}  // namespace

void registerLuaDynamicBitset() {
    using T = DynamicBitset;
    LuaPrimitive<T>::s_construct = construct;
    metamethod<T, equal>("__eq");
    metamethod<T, toString>("__tostring");
    method<T, test>("test");
    method<T, any>("any");
    method<T, none>("none");
    method<T, reset>("reset");
    method<T, set>("set");
}

}  // namespace LustrinEngine
