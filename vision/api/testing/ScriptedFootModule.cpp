#include "vision/api/testing/ScriptedFootModule.h"

#include <cstring>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedFootModule* g_foot = nullptr;

struct OwnedResult {
    ::FootRet result{};
    uint8_t maps[2][2][kFootSegmentBytes];
};
}  // namespace

struct FootCalls {
    static int32_t create(void** handle) { return g_foot->createHandle("Foot_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_foot->loadModel("Foot_LoadModelFromBuff", handle, kind, data, size);
    }
    static ::FootRet* makeResult(void* handle) {
        auto* self = g_foot;
        self->log("Foot_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->answer("Foot_MallocResultMemory") != 0) return nullptr;
        ++self->liveResults;
        auto* owned = new OwnedResult();
        return &owned->result;
    }
    static void freeResult(::FootRet* result) {
        auto* self = g_foot;
        self->log("Foot_FreeResultMemory()");
        if (!result) return;
        --self->liveResults;
        delete reinterpret_cast<OwnedResult*>(result);
    }
    static int32_t setParam(void* handle, int32_t key, float value) {
        return g_foot->setFloatParam("Foot_SetParamF", handle, key, value);
    }
    static int32_t resolution(void* handle, int32_t width, int32_t height) {
        auto* self = g_foot;
        self->log("Foot_SetRenderResolution(handle=" + self->name(handle) + ", width=" + std::to_string(width) +
                  ", height=" + std::to_string(height) + ")");
        return self->answer("Foot_SetRenderResolution");
    }
    static int32_t run(void* handle, const ::FootArgs*, ::FootRet* result) {
        auto* self = g_foot;
        self->log("Foot_DO(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("Foot_DO");
        if (code != 0) return code;
        auto* owned = reinterpret_cast<OwnedResult*>(result);
        result->foot_num = static_cast<int32_t>(self->feet.size());
        for (size_t i = 0; i < self->feet.size() && i < 2; ++i) {
            result->feet[i] = self->feet[i];
            std::memset(owned->maps[i][0], int(10 + i), kFootSegmentBytes);
            std::memset(owned->maps[i][1], int(20 + i), kFootSegmentBytes);
            result->feet[i].segment = owned->maps[i][0];
            result->feet[i].mask2 = owned->maps[i][1];
        }
        return 0;
    }
    static int32_t mask(void* handle, const ::FootRet*, int32_t index, const ::ZVKeyPoint3D* points, int32_t count,
                        int32_t width, int32_t height, uint8_t* mask) {
        auto* self = g_foot;
        self->log("Foot_GetMask(handle=" + self->name(handle) + ", index=" + std::to_string(index) +
                  ", points=" + std::to_string(count) + ", width=" + std::to_string(width) +
                  ", height=" + std::to_string(height) + ")");
        self->maskIndices.push_back(index);
        self->maskPoints.emplace_back(points, points + (count > 0 ? count : 0));
        const int32_t code = self->answer("Foot_GetMask");
        if (code == 0 && mask) std::memset(mask, 100 + index, size_t(width) * size_t(height));
        return code;
    }
    static int32_t release(void* handle) { return g_foot->releaseHandle("Foot_ReleaseHandle", handle); }
};

ScriptedFootModule::ScriptedFootModule() {
    m_table.Foot_CreateHandle = &FootCalls::create;
    m_table.Foot_LoadModelFromBuff = &FootCalls::load;
    m_table.Foot_MallocResultMemory = &FootCalls::makeResult;
    m_table.Foot_FreeResultMemory = &FootCalls::freeResult;
    m_table.Foot_SetParamF = &FootCalls::setParam;
    m_table.Foot_SetRenderResolution = &FootCalls::resolution;
    m_table.Foot_DO = &FootCalls::run;
    m_table.Foot_GetMask = &FootCalls::mask;
    m_table.Foot_ReleaseHandle = &FootCalls::release;
    g_foot = this;
    ModuleRegistry<FootApi>::set(&m_table);
}

ScriptedFootModule::~ScriptedFootModule() {
    ModuleRegistry<FootApi>::set(nullptr);
    g_foot = nullptr;
}

ScriptedFootModule* ScriptedFootModule::current() { return g_foot; }

}  // namespace testing
}  // namespace vision
