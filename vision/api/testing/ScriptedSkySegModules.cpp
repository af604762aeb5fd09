#include "vision/api/testing/ScriptedSkySegModules.h"

#include <cstring>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedSkySegModules* g_sky = nullptr;
}

struct SkyCalls {
    static int32_t ssCreate(void** handle) { return g_sky->createHandle("SS_CreateHandler", handle); }
    static int32_t ssLoad(void* handle, const char* data, int64_t size) {
        return g_sky->loadModel("SS_InitModelFromBuf", handle, 1, data, size);
    }
    static int32_t ssParam(void* handle, int32_t a, int32_t b) {
        auto* self = g_sky;
        self->log("SS_SetParam(handle=" + self->name(handle) + ", " + std::to_string(a) + ", " + std::to_string(b) +
                  ")");
        return self->answer("SS_SetParam");
    }
    static int32_t ssShape(void*, int32_t* width, int32_t* height, int32_t* channels) {
        *width = g_sky->outWidth;
        *height = g_sky->outHeight;
        *channels = g_sky->channels;
        return g_sky->answer("SS_GetOutputShape");
    }
    static int32_t ssRun(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t, int32_t,
                         uint8_t* mask, int32_t value, bool*) {
        auto* self = g_sky;
        self->log("SS_DoSkySegment(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", value=" + std::to_string(value) + ")");
        const int32_t code = self->answer("SS_DoSkySegment");
        if (code == 0) std::memset(mask, self->value, size_t(self->outWidth) * size_t(self->outHeight));
        return code;
    }
    static int32_t ssRelease(void* handle) { return g_sky->releaseHandle("SS_ReleaseHandle", handle); }

    static int32_t arCreate(void** handle) { return g_sky->createHandle("SkyAr_CreateHandle", handle); }
    static int32_t arLoad(void* handle, const char* data, int64_t size, const SkyArParams* params) {
        auto* self = g_sky;
        if (params) self->lastParams = *params;
        return self->loadModel("SkyAr_initFromBuf", handle, 0, data, size);
    }
    static int32_t arSize(void*, int32_t, int32_t, int32_t* outWidth, int32_t* outHeight) {
        *outWidth = g_sky->outWidth;
        *outHeight = g_sky->outHeight;
        return g_sky->answer("SkyAr_GetOutputSize");
    }
    static int32_t arRun(void* handle, const SkyArImage*, int32_t format, SkyArImage* output, int32_t, bool forward,
                         const double quaternion[4]) {
        auto* self = g_sky;
        self->log("SkyAr_DoSkySegmentation(handle=" + self->name(handle) + ", format=" + std::to_string(format) + ")");
        self->lastForward = forward;
        for (int i = 0; i < 4; ++i) self->lastQuaternion[i] = quaternion[i];
        const int32_t code = self->answer("SkyAr_DoSkySegmentation");
        if (code == 0) {
            std::memset(output->data, self->value, size_t(output->width) * size_t(output->height));
            output->channels = self->channels;
        }
        return code;
    }
    static int32_t arRelease(void* handle) { return g_sky->releaseHandle("SkyAr_ReleaseHandle", handle); }
};

ScriptedSkySegModules::ScriptedSkySegModules() {
    m_ss.SS_CreateHandler = &SkyCalls::ssCreate;
    m_ss.SS_InitModelFromBuf = &SkyCalls::ssLoad;
    m_ss.SS_SetParam = &SkyCalls::ssParam;
    m_ss.SS_GetOutputShape = &SkyCalls::ssShape;
    m_ss.SS_DoSkySegment = &SkyCalls::ssRun;
    m_ss.SS_ReleaseHandle = &SkyCalls::ssRelease;
    m_ar.SkyAr_CreateHandle = &SkyCalls::arCreate;
    m_ar.SkyAr_initFromBuf = &SkyCalls::arLoad;
    m_ar.SkyAr_GetOutputSize = &SkyCalls::arSize;
    m_ar.SkyAr_DoSkySegmentation = &SkyCalls::arRun;
    m_ar.SkyAr_ReleaseHandle = &SkyCalls::arRelease;
    g_sky = this;
    ModuleRegistry<SkySegApi>::set(&m_ss);
    ModuleRegistry<SkyArApi>::set(&m_ar);
}

ScriptedSkySegModules::~ScriptedSkySegModules() {
    ModuleRegistry<SkySegApi>::set(nullptr);
    ModuleRegistry<SkyArApi>::set(nullptr);
    g_sky = nullptr;
}

ScriptedSkySegModules* ScriptedSkySegModules::current() { return g_sky; }

}  // namespace testing
}  // namespace vision
