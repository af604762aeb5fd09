#include "vision/api/testing/ScriptedLaughGanModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedLaughGanModule* g_laugh = nullptr;
}

struct LaughGanCalls {
    static int32_t create(void** handle) { return g_laugh->createHandle("LaughGan_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_laugh->loadModel("LaughGan_LoadModelFromBuff", handle, kind, data, size);
    }
    static LaughGanResult* malloc(void* handle) {
        auto* self = g_laugh;
        self->log("LaughGan_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->failMalloc) return nullptr;
        ++self->liveResults;
        return new LaughGanResult{};
    }
    static int32_t free(LaughGanResult* result) {
        g_laugh->freeCounted("LaughGan_FreeResultMemory", result, g_laugh->liveResults);
        return 0;
    }
    static int32_t run(void* handle, const LaughGanArgs* args, LaughGanResult* result) {
        auto* self = g_laugh;
        if (args) self->lastArgs = *args;
        self->log("LaughGan_DO(handle=" + self->name(handle) + ", faces=" + std::to_string(args ? args->face_count : -1) +
                  ", id=" + std::to_string(args ? args->face_ids[0] : -1) + ")");
        const int32_t code = self->answer("LaughGan_DO");
        if (code == 0 && result) {
            self->pixels.assign(size_t(self->width) * size_t(self->height) * 3, self->fill);
            result->image = self->pixels.data();
            result->width = self->width;
            result->height = self->height;
            for (int k = 0; k < 6; ++k) result->affine[k] = float(k + 1);
            result->count = self->resultCount;
        }
        return code;
    }
    static int32_t release(void* handle) { return g_laugh->releaseHandle("LaughGan_ReleaseHandle", handle); }
};

ScriptedLaughGanModule::ScriptedLaughGanModule() {
    m_table.LaughGan_CreateHandle = &LaughGanCalls::create;
    m_table.LaughGan_LoadModelFromBuff = &LaughGanCalls::load;
    m_table.LaughGan_MallocResultMemory = &LaughGanCalls::malloc;
    m_table.LaughGan_FreeResultMemory = &LaughGanCalls::free;
    m_table.LaughGan_DO = &LaughGanCalls::run;
    m_table.LaughGan_ReleaseHandle = &LaughGanCalls::release;
    g_laugh = this;
    ModuleRegistry<LaughGanApi>::set(&m_table);
}

ScriptedLaughGanModule::~ScriptedLaughGanModule() {
    ModuleRegistry<LaughGanApi>::set(nullptr);
    g_laugh = nullptr;
}

ScriptedLaughGanModule* ScriptedLaughGanModule::current() { return g_laugh; }

}  // namespace testing
}  // namespace vision
