#include "effect/effect_framework/luasystem/views/LuaDetectViews.h"

void* algorithm_result_scene_recognition_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaSceneInfo(*this));
}
void* algorithm_result_object_detect_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaObjectInfo(*this));
}
void* algorithm_result_mug_st::generateLuaObject() { return static_cast<BaseLuaObject*>(new LuaMugInfo(*this)); }
void* algorithm_result_teeth_st::generateLuaObject() { return static_cast<BaseLuaObject*>(new LuaTeethInfo(*this)); }
void* algorithm_result_tracking_ar_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaTrackingArInfo(*this));
}
void* algorithm_result_matting_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaMattingInfo(*this));
}
