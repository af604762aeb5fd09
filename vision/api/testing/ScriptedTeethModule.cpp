#include "vision/api/testing/ScriptedTeethModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedTeethModule* g_teeth = nullptr;
}

struct TeethCalls {
    static int32_t create(void** handle) { return g_teeth->createHandle("Teeth_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_teeth->loadModel("Teeth_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t param(void* handle, int32_t id, float value) {
        return g_teeth->setFloatParam("Teeth_SetParamF", handle, id, value);
    }
    static int32_t run(void* handle, const TeethArgs* args, TeethResult* result) {
        auto* self = g_teeth;
        self->lastFaces.clear();
        if (args) self->lastFaces.assign(args->faces, args->faces + args->face_count);
        self->log("Teeth_DoPredict(handle=" + self->name(handle) + ", faces=" +
                  std::to_string(args ? args->face_count : -1) + ")");
        const int32_t code = self->answer("Teeth_DoPredict");
        if (code == 0 && result) *result = self->result;
        return code;
    }
    static int32_t release(void* handle) { return g_teeth->releaseHandle("Teeth_ReleaseHandle", handle); }
};

ScriptedTeethModule::ScriptedTeethModule() {
    m_table.Teeth_CreateHandle = &TeethCalls::create;
    m_table.Teeth_LoadModelFromBuff = &TeethCalls::load;
    m_table.Teeth_SetParamF = &TeethCalls::param;
    m_table.Teeth_DoPredict = &TeethCalls::run;
    m_table.Teeth_ReleaseHandle = &TeethCalls::release;
    g_teeth = this;
    ModuleRegistry<TeethApi>::set(&m_table);
}

ScriptedTeethModule::~ScriptedTeethModule() {
    ModuleRegistry<TeethApi>::set(nullptr);
    g_teeth = nullptr;
}

ScriptedTeethModule* ScriptedTeethModule::current() { return g_teeth; }

}  // namespace testing
}  // namespace vision
