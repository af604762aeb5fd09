#include "vision/api/testing/ScriptedMemojiMatchModule.h"

#include <cstdio>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedMemojiMatchModule* g_memoji = nullptr;
}

struct MemojiMatchCalls {
    static int32_t create(void** handle) { return g_memoji->createHandle("MemojiMatch_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_memoji->loadModel("MemojiMatch_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t features(void* handle, MemojiMatchFeatures copy) {
        auto* self = g_memoji;
        self->lastFeatures = copy;
        self->log("MemojiMatch_LoadResourceFeature(handle=" + self->name(handle) + ")");
        return self->answer("MemojiMatch_LoadResourceFeature");
    }
    static int32_t run(void* handle, const MemojiMatchArgs* args, MemojiMatchResult* result) {
        auto* self = g_memoji;
        if (args) self->runs.push_back(*args);
        self->log("MemojiMatch_DO(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("MemojiMatch_DO");
        if (code == 0 && result) *result = self->result;
        return code;
    }
    static int32_t release(void* handle) { return g_memoji->releaseHandle("MemojiMatch_ReleaseHandle", handle); }
};

ScriptedMemojiMatchModule::ScriptedMemojiMatchModule() {
    m_table.MemojiMatch_CreateHandle = &MemojiMatchCalls::create;
    m_table.MemojiMatch_LoadModelFromBuff = &MemojiMatchCalls::load;
    m_table.MemojiMatch_LoadResourceFeature = &MemojiMatchCalls::features;
    m_table.MemojiMatch_DO = &MemojiMatchCalls::run;
    m_table.MemojiMatch_ReleaseHandle = &MemojiMatchCalls::release;
    g_memoji = this;
    ModuleRegistry<MemojiMatchApi>::set(&m_table);
}

ScriptedMemojiMatchModule::~ScriptedMemojiMatchModule() {
    ModuleRegistry<MemojiMatchApi>::set(nullptr);
    g_memoji = nullptr;
}

void ScriptedMemojiMatchModule::setText(int k, const char* text) {
    snprintf(result.texts[k], kMemojiTextBytes, "%s", text);
}

ScriptedMemojiMatchModule* ScriptedMemojiMatchModule::current() { return g_memoji; }

}  // namespace testing
}  // namespace vision
