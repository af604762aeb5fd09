#include "vision/api/testing/ScriptedSceneClsModules.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedC1Module* g_c1 = nullptr;
ScriptedC3ClsModule* g_c3 = nullptr;
ScriptedVideoClsModule* g_video = nullptr;

std::string imageText(int32_t format, int32_t width, int32_t height, int32_t stride) {
    return "format=" + std::to_string(format) + ", width=" + std::to_string(width) +
           ", height=" + std::to_string(height) + ", stride=" + std::to_string(stride);
}
}  // namespace

struct C1Calls {
    static int32_t create(const char* data, int64_t size, int32_t kind, void** handle) {
        auto* self = g_c1;
        self->log("C1_CreateHandlerFromBuf(kind=" + std::to_string(kind) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        const int32_t code = self->answer("C1_CreateHandlerFromBuf");
        if (code == 0 && handle && kind != 3) *handle = self->newHandle();
        return code;
    }
    static int32_t param(void* handle, int32_t id, float value) {
        return g_c1->setFloatParam("C1_SetParam", handle, id, value);
    }
    static int32_t predict(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                           int32_t, C1Answer* answer) {
        auto* self = g_c1;
        self->log("C1_DoPredict(handle=" + self->name(handle) + ", " + imageText(format, width, height, stride) + ")");
        const int32_t code = self->answer("C1_DoPredict");
        if (code == 0 && answer) *answer = self->result;
        return code;
    }
    static int32_t refine(C1Answer*, const AIFaceAttrResult* faces, bool multi) {
        auto* self = g_c1;
        self->refinedFaces = faces ? faces->face_count : -2;
        self->log("C1_Refine(faces=" + std::to_string(self->refinedFaces) + ", multi=" + (multi ? "1" : "0") + ")");
        return 0;
    }
    static int32_t release(void* handle) { return g_c1->releaseHandle("C1_ReleaseHandle", handle); }
};

ScriptedC1Module::ScriptedC1Module() {
    m_table = {&C1Calls::create, &C1Calls::param, &C1Calls::predict, &C1Calls::refine, &C1Calls::release};
    g_c1 = this;
    ModuleRegistry<C1Api>::set(&m_table);
}
ScriptedC1Module::~ScriptedC1Module() {
    ModuleRegistry<C1Api>::set(nullptr);
    g_c1 = nullptr;
}
ScriptedC1Module* ScriptedC1Module::current() { return g_c1; }

void ScriptedC1Module::satisfy(const std::vector<int>& classes) {
    for (int i = 0; i < C1_CLASS_COUNT; ++i) result.entries[i] = C1Entry{0.1f, 0};
    for (int c : classes) result.entries[c] = C1Entry{0.9f, 1};
}

struct C3Calls {
    static int32_t create(void** handle) { return g_c3->createHandle("C3Cls_CreateHandle", handle); }
    static int32_t param(void* handle, int32_t id, float value) {
        return g_c3->setFloatParam("C3Cls_SetParamF", handle, id, value);
    }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_c3->loadModel("C3Cls_LoadModelFromBuff", handle, kind, data, size);
    }
    static C3ClsResult* make(void*) {
        auto* self = g_c3;
        self->log("C3Cls_MallocMemoryForRet()");
        ++self->liveResults;
        return new C3ClsResult{};
    }
    static int32_t run(void* handle, const ClsImageArgs* args, C3ClsResult* result) {
        auto* self = g_c3;
        self->log("C3Cls_DO(handle=" + self->name(handle) + ", " +
                  (args ? imageText(args->format, args->width, args->height, args->stride) : "args=null") + ")");
        const int32_t code = self->answer("C3Cls_DO");
        if (code == 0 && result) {
            result->entries = self->entries.data();
            result->count = static_cast<int32_t>(self->entries.size());
            result->feature = self->feature.data();
            result->featureCount = static_cast<int32_t>(self->feature.size());
        }
        return code;
    }
    static void free(void*, C3ClsResult* result) {
        auto* self = g_c3;
        self->log("C3Cls_FreeMemoryForRet()");
        if (result) --self->liveResults;
        delete result;
    }
    static int32_t release(void* handle) { return g_c3->releaseHandle("C3Cls_ReleaseHandle", handle); }
};

ScriptedC3ClsModule::ScriptedC3ClsModule() {
    m_table = {&C3Calls::create, &C3Calls::param, &C3Calls::load, &C3Calls::make,
               &C3Calls::run,    &C3Calls::free,  &C3Calls::release};
    g_c3 = this;
    ModuleRegistry<C3ClsApi>::set(&m_table);
}
ScriptedC3ClsModule::~ScriptedC3ClsModule() {
    ModuleRegistry<C3ClsApi>::set(nullptr);
    g_c3 = nullptr;
}
ScriptedC3ClsModule* ScriptedC3ClsModule::current() { return g_c3; }

struct VideoCalls {
    static int32_t create(void** handle) { return g_video->createHandle("VideoCls_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_video->loadModel("VideoCls_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t run(void* handle, const VideoClsInput* input, VideoClsAnswer* answer) {
        auto* self = g_video;
        self->lastIsLast = input ? input->isLast : -1;
        self->log("VideoCls_DO(handle=" + self->name(handle) + ", last=" + std::to_string(self->lastIsLast) + ")");
        const int32_t code = self->answer("VideoCls_DO");
        if (code == 0 && answer) {
            answer->entries = self->entries.data();
            answer->count = static_cast<int32_t>(self->entries.size());
        }
        return code;
    }
    static int32_t name(void*, int32_t index, const char** out) {
        auto* self = g_video;
        auto it = self->names.find(index);
        if (it == self->names.end()) return -1;
        if (out) *out = it->second.c_str();
        return 0;
    }
    static int32_t release(void* handle) { return g_video->releaseHandle("VideoCls_ReleaseHandle", handle); }
};

ScriptedVideoClsModule::ScriptedVideoClsModule() {
    m_table = {&VideoCalls::create, &VideoCalls::load, &VideoCalls::run, &VideoCalls::name, &VideoCalls::release};
    g_video = this;
    ModuleRegistry<VideoClsApi>::set(&m_table);
}
ScriptedVideoClsModule::~ScriptedVideoClsModule() {
    ModuleRegistry<VideoClsApi>::set(nullptr);
    g_video = nullptr;
}
ScriptedVideoClsModule* ScriptedVideoClsModule::current() { return g_video; }

}  // namespace testing
}  // namespace vision
