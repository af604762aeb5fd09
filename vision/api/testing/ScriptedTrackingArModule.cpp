#include "vision/api/testing/ScriptedTrackingArModule.h"

#include <cstdio>

namespace vision {
namespace testing {

namespace {
ScriptedTrackingArModule* g_tar = nullptr;
}

struct TrackingArCalls {
    static int32_t create(void** handle) { return g_tar->createHandle("Dorvo_TrackingAr_createHandle", handle); }
    static int32_t release(void* handle) {
        if (!handle) return 0;
        return g_tar->releaseHandle("Dorvo_TrackingAr_releaseHandle", handle);
    }
    static int32_t init(void* handle, const Dorvo_TrackingAr_Params* params, const char* path, const char*, int64_t) {
        auto* self = g_tar;
        self->lastPath = path ? path : "";
        if (params) self->lastParams = *params;
        self->log("Dorvo_TrackingAr_init(handle=" + self->name(handle) + ", path=" + self->lastPath + ")");
        return self->answer("Dorvo_TrackingAr_init");
    }
    static int32_t setParams(void* handle, const Dorvo_TrackingAr_Params* params) {
        auto* self = g_tar;
        if (params) self->lastParams = *params;
        self->log("Dorvo_TrackingAr_setParams(handle=" + self->name(handle) +
                  ", type=" + std::to_string(params ? params->trackingType : -1) + ")");
        return self->answer("Dorvo_TrackingAr_setParams");
    }
    static int32_t setCamera(void* /*handle*/, const Dorvo_CameraSettings* settings, float) {
        auto* self = g_tar;
        if (settings) {
            self->lastCamera = *settings;
            for (int k = 0; k < 9; ++k)
                self->lastCameraMatrix[k] = settings->cameraMatrix ? settings->cameraMatrix[k] : 0.0f;
        }
        char text[160];
        std::snprintf(text, sizeof(text), "Dorvo_TrackingAr_setCamera(elements=%d, fov=%g, size=%dx%d)",
                      settings ? settings->cameraMatrixElements : -1, settings ? double(settings->fov) : 0.0,
                      settings ? settings->imageWidth : 0, settings ? settings->imageHeight : 0);
        self->log(text);
        return self->answer("Dorvo_TrackingAr_setCamera");
    }
    static int32_t track(void* handle, const Dorvo_TrackingAr_InputFrame* frame, bool) {
        auto* self = g_tar;
        if (frame) self->lastFrame = *frame;
        self->log("Dorvo_TrackingAr_trackFrame(handle=" + self->name(handle) + ")");
        return self->answer("Dorvo_TrackingAr_trackFrame");
    }
    static int32_t get(void* handle, Dorvo_TrackingAr_Result* result) {
        auto* self = g_tar;
        self->log("Dorvo_TrackingAr_getTrackingResult(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("Dorvo_TrackingAr_getTrackingResult");
        if (code == 0 && result) *result = self->result;
        return code;
    }
    static int32_t reset(void* handle) {
        g_tar->log("Dorvo_TrackingAr_reset(handle=" + g_tar->name(handle) + ")");
        return 0;
    }
};

ScriptedTrackingArModule::ScriptedTrackingArModule() {
    m_table = {&TrackingArCalls::create, &TrackingArCalls::release, &TrackingArCalls::init,
               &TrackingArCalls::setParams, &TrackingArCalls::setCamera, &TrackingArCalls::track,
               &TrackingArCalls::get, &TrackingArCalls::reset};
    g_tar = this;
    ModuleRegistry<TrackingArApi>::set(&m_table);
}
ScriptedTrackingArModule::~ScriptedTrackingArModule() {
    ModuleRegistry<TrackingArApi>::set(nullptr);
    g_tar = nullptr;
}
ScriptedTrackingArModule* ScriptedTrackingArModule::current() { return g_tar; }

}  // namespace testing
}  // namespace vision
