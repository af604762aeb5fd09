#include "vision/api/testing/ScriptedAnimojiModule.h"

#include <cstdio>
#include <string>

namespace vision {
namespace testing {

namespace {

ScriptedAnimojiModule* g_animoji = nullptr;

std::string frameText(ScriptedAnimojiModule* self, void* handle, const unsigned char* pixels, int32_t format,
                      int32_t width, int32_t height, int32_t stride, int32_t mode) {
    char text[160];
    snprintf(text, sizeof(text), "handle=%s, pixels=%s, format=%d, width=%d, height=%d, stride=%d, mode=%d",
             self->name(handle).c_str(), pixels ? "set" : "null", format, width, height, stride, mode);
    return text;
}

}  // namespace

struct AnimojiCalls {
    static int32_t create(const void*, void** handle) {
        return g_animoji->createHandle("AM_CreateHandler", handle);
    }
    static int32_t setModel(void* handle, const char* path, int32_t width, int32_t height) {
        auto* self = g_animoji;
        self->log("AM_SetParamsFromSingleFile(handle=" + self->name(handle) + ", path=" +
                  std::string(path ? path : "(null)") + ", width=" + std::to_string(width) +
                  ", height=" + std::to_string(height) + ")");
        return self->answer("AM_SetParamsFromSingleFile");
    }
    static void setEscale(void* handle, int32_t escale) {
        auto* self = g_animoji;
        self->lastEscale = escale;
        self->log("AM_SetEscale(handle=" + self->name(handle) + ", escale=" + std::to_string(escale) + ")");
    }
    static int32_t detect(void* handle, const unsigned char* pixels, int32_t format, int32_t width, int32_t height,
                          int32_t stride, int32_t mode, AMAnimojiInfo* result) {
        auto* self = g_animoji;
        self->log("AM_FaceDetectAndDoPredit(" + frameText(self, handle, pixels, format, width, height, stride, mode) +
                  ")");
        const int32_t code = self->answer("AM_FaceDetectAndDoPredit");
        if (code == 0 && result) *result = self->info;
        return code;
    }
    static int32_t detectWithFaces(void* handle, const unsigned char* pixels, int32_t format, int32_t width,
                                   int32_t height, int32_t stride, int32_t mode, int32_t faceCount,
                                   const int32_t* faceIds, const float* facePoints, AMAnimojiInfo* result) {
        auto* self = g_animoji;
        std::string faces;
        for (int32_t i = 0; i < faceCount && faceIds && facePoints; ++i) {
            char text[64];
            snprintf(text, sizeof(text), "%s%d@%g,%g", i ? " " : "", faceIds[i],
                     static_cast<double>(facePoints[212 * i]), static_cast<double>(facePoints[212 * i + 1]));
            faces += text;
        }
        self->log("AM_FaceDetectAndDoPreditWOFD(" +
                  frameText(self, handle, pixels, format, width, height, stride, mode) +
                  ", count=" + std::to_string(faceCount) + ", faces=" + faces + ")");
        const int32_t code = self->answer("AM_FaceDetectAndDoPreditWOFD");
        if (code == 0 && result) *result = self->info;
        return code;
    }
    static int32_t release(void* handle) { return g_animoji->releaseHandle("AM_ReleaseHandle", handle); }
};

ScriptedAnimojiModule::ScriptedAnimojiModule() {
    m_table.AM_CreateHandler = &AnimojiCalls::create;
    m_table.AM_SetParamsFromSingleFile = &AnimojiCalls::setModel;
    m_table.AM_SetEscale = &AnimojiCalls::setEscale;
    m_table.AM_FaceDetectAndDoPredit = &AnimojiCalls::detect;
    m_table.AM_FaceDetectAndDoPreditWOFD = &AnimojiCalls::detectWithFaces;
    m_table.AM_ReleaseHandle = &AnimojiCalls::release;
    g_animoji = this;
    ModuleRegistry<AnimojiApi>::set(&m_table);
}

ScriptedAnimojiModule::~ScriptedAnimojiModule() {
    ModuleRegistry<AnimojiApi>::set(nullptr);
    g_animoji = nullptr;
}

ScriptedAnimojiModule* ScriptedAnimojiModule::current() { return g_animoji; }

}  // namespace testing
}  // namespace vision
