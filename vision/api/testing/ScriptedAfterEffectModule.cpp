#include "vision/api/testing/ScriptedAfterEffectModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedAfterEffectModule* g_after = nullptr;
}

struct AfterEffectCalls {
    static int32_t create(void** handle) { return g_after->createHandle("AfterEffect_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_after->loadModel("AfterEffect_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t param(void* handle, int32_t kind, float value) {
        return g_after->setFloatParam("AfterEffect_SetParamF", handle, kind, value);
    }
    static int32_t run(void* handle, const AfterEffectArgs* args, AfterEffectRet* ret) {
        auto* self = g_after;
        if (args) self->lastArgs = *args;
        self->log("AfterEffect_DO(handle=" + self->name(handle) + ", type=" + std::to_string(args ? args->type : -1) +
                  ", time=" + std::to_string(args ? args->timestamp : -1) +
                  ", attr=" + (args && args->face_attr ? "yes" : "no") + ")");
        const int32_t code = self->answer("AfterEffect_DO");
        if (code == 0 && ret) *ret = self->ret;
        return code;
    }
    static int32_t release(void* handle) { return g_after->releaseHandle("AfterEffect_ReleaseHandle", handle); }
};

ScriptedAfterEffectModule::ScriptedAfterEffectModule() {
    m_table.AfterEffect_CreateHandle = &AfterEffectCalls::create;
    m_table.AfterEffect_LoadModelFromBuff = &AfterEffectCalls::load;
    m_table.AfterEffect_SetParamF = &AfterEffectCalls::param;
    m_table.AfterEffect_DO = &AfterEffectCalls::run;
    m_table.AfterEffect_ReleaseHandle = &AfterEffectCalls::release;
    g_after = this;
    ModuleRegistry<AfterEffectApi>::set(&m_table);
}

ScriptedAfterEffectModule::~ScriptedAfterEffectModule() {
    ModuleRegistry<AfterEffectApi>::set(nullptr);
    g_after = nullptr;
}

ScriptedAfterEffectModule* ScriptedAfterEffectModule::current() { return g_after; }

}  // namespace testing
}  // namespace vision
