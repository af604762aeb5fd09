#include "effect/effect_framework/luasystem/views/LuaSceneViews.h"

#include "effect/effect_framework/algorithm/AlgorithmResultEventKinds.h"

void* algorithm_result_bling_st::generateLuaObject() { return static_cast<BaseLuaObject*>(new LuaBlingInfo(*this)); }
void* algorithm_result_swapper_me_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaSwapperMeInfo());
}
void* algorithm_result_swapper_me_st_event::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaSwapperMeEventInfo());
}
