#include "vision/api/testing/ScriptedKavenoModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedKavenoModule* g_kaveno = nullptr;
}

struct KavenoCalls {
    static int32_t create(void** handle) { return g_kaveno->createHandle("kaveno_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_kaveno->loadModel("kaveno_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t param(void* handle, int32_t id, float value) {
        return g_kaveno->setFloatParam("kaveno_SetParamF", handle, id, value);
    }
    static KavenoResult* malloc() {
        g_kaveno->log("kaveno_MallocResultMemory()");
        ++g_kaveno->liveResults;
        return new KavenoResult{};
    }
    static int32_t release(KavenoResult* result) {
        g_kaveno->freeCounted("kaveno_ReleaseRet", result, g_kaveno->liveResults);
        return 0;
    }
    static int32_t run(void* handle, const KavenoArgs* args, KavenoResult* result) {
        auto* self = g_kaveno;
        if (args) {
            self->lastArgs = *args;
            self->lastImage.assign(args->image, args->image + size_t(args->height) * size_t(args->bytes_per_row));
        }
        self->log("kaveno_DO(handle=" + self->name(handle) + ", format=" +
                  std::to_string(args ? args->pixel_format : -1) + ", faces=" +
                  std::to_string(args ? args->face_count : -1) + ")");
        const int32_t code = self->answer("kaveno_DO");
        if (code == 0 && result) {
            self->pixels.assign(size_t(self->width) * size_t(self->height) * 4, self->fill);
            result->image = self->pixels.data();
            result->width = self->width;
            result->height = self->height;
            for (int k = 0; k < 6; ++k) result->affine[k] = float(k + 1);
            result->count = self->resultCount;
        }
        return code;
    }
    static int32_t releaseHandle(void* handle) { return g_kaveno->releaseHandle("kaveno_ReleaseHandle", handle); }
};

ScriptedKavenoModule::ScriptedKavenoModule() {
    m_table.kaveno_CreateHandle = &KavenoCalls::create;
    m_table.kaveno_LoadModelFromBuff = &KavenoCalls::load;
    m_table.kaveno_SetParamF = &KavenoCalls::param;
    m_table.kaveno_MallocResultMemory = &KavenoCalls::malloc;
    m_table.kaveno_ReleaseRet = &KavenoCalls::release;
    m_table.kaveno_DO = &KavenoCalls::run;
    m_table.kaveno_ReleaseHandle = &KavenoCalls::releaseHandle;
    g_kaveno = this;
    ModuleRegistry<KavenoApi>::set(&m_table);
}

ScriptedKavenoModule::~ScriptedKavenoModule() {
    ModuleRegistry<KavenoApi>::set(nullptr);
    g_kaveno = nullptr;
}

ScriptedKavenoModule* ScriptedKavenoModule::current() { return g_kaveno; }

}  // namespace testing
}  // namespace vision
