#include "vision/api/testing/ScriptedGroundSegModule.h"

#include <cstring>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedGroundSegModule* g_ground = nullptr;
}

struct GroundCalls {
    static int32_t create(void** handle) { return g_ground->createHandle("GS_CreateHandler", handle); }
    static int32_t load(void* handle, const char* data, int64_t size, const char* layer) {
        auto* self = g_ground;
        self->log("GS_InitModelFromBuf(handle=" + self->name(handle) + ", model=" +
                  ScriptedModule::modelText(data, size) + ", layer=" + (layer ? layer : "(null)") + ")");
        return self->answer("GS_InitModelFromBuf");
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        return g_ground->setFloatParam("GS_SetParamF", handle, id, value);
    }
    static int32_t initParam(void* handle) {
        auto* self = g_ground;
        self->log("GS_InitParam(handle=" + self->name(handle) + ")");
        return self->answer("GS_InitParam");
    }
    static int32_t shape(void*, int32_t* width, int32_t* height) {
        *width = g_ground->outWidth;
        *height = g_ground->outHeight;
        return g_ground->answer("GS_GetOutputShape");
    }
    static int32_t homography(void* handle, int32_t status, const float* H, const float* Kin, const float* Kout) {
        auto* self = g_ground;
        self->log("GS_SetHomography(handle=" + self->name(handle) + ", status=" + std::to_string(status) + ")");
        self->lastStatus = status;
        std::memcpy(self->lastH, H, sizeof(self->lastH));
        std::memcpy(self->lastKin, Kin, sizeof(self->lastKin));
        std::memcpy(self->lastKout, Kout, sizeof(self->lastKout));
        return self->answer("GS_SetHomography");
    }
    static int32_t run(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t, int32_t,
                       uint8_t* output, bool) {
        auto* self = g_ground;
        self->log("GS_DoGroundSegmentation(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) + ")");
        const int32_t code = self->answer("GS_DoGroundSegmentation");
        if (code == 0 && output) std::memset(output, self->value, size_t(kGroundSegOutputBytes));
        return code;
    }
    static int32_t release(void* handle) { return g_ground->releaseHandle("GS_ReleaseHandle", handle); }
};

ScriptedGroundSegModule::ScriptedGroundSegModule() {
    m_table.GS_CreateHandler = &GroundCalls::create;
    m_table.GS_InitModelFromBuf = &GroundCalls::load;
    m_table.GS_SetParamF = &GroundCalls::setParam;
    m_table.GS_InitParam = &GroundCalls::initParam;
    m_table.GS_GetOutputShape = &GroundCalls::shape;
    m_table.GS_SetHomography = &GroundCalls::homography;
    m_table.GS_DoGroundSegmentation = &GroundCalls::run;
    m_table.GS_ReleaseHandle = &GroundCalls::release;
    g_ground = this;
    ModuleRegistry<GroundSegApi>::set(&m_table);
}

ScriptedGroundSegModule::~ScriptedGroundSegModule() {
    ModuleRegistry<GroundSegApi>::set(nullptr);
    g_ground = nullptr;
}

ScriptedGroundSegModule* ScriptedGroundSegModule::current() { return g_ground; }

}  // namespace testing
}  // namespace vision
