#include "vision/api/testing/ScriptedTryonModules.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedNailModule* g_nail = nullptr;
ScriptedWatchTryonModule* g_watch = nullptr;
}  // namespace

struct NailCalls {
    static int32_t create(void** handle) { return g_nail->createHandle("Nail_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_nail->loadModel("Nail_LoadModelFromBuff", handle, kind, data, size);
    }
    static NailResult* make(void* handle) {
        auto* self = g_nail;
        self->log("Nail_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->answer("Nail_MallocResultMemory") != 0) return nullptr;
        ++self->liveResults;
        return new NailResult{};
    }
    static void free(NailResult* result) { g_nail->freeCounted("Nail_FreeResultMemory", result, g_nail->liveResults); }
    static int32_t keyPoints(void* handle, bool enable) {
        auto* self = g_nail;
        self->log("Nail_PredictKpts(handle=" + self->name(handle) + ", enable=" + std::to_string(enable ? 1 : 0) +
                  ")");
        return self->answer("Nail_PredictKpts");
    }
    static int32_t predict(void* handle, const void*, bool isFormat1, int32_t width, int32_t height, int32_t stride,
                           int32_t rotation, NailResult* result) {
        auto* self = g_nail;
        self->log("Nail_DoPredict(handle=" + self->name(handle) + ", format1=" + std::to_string(isFormat1 ? 1 : 0) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", rotation=" + std::to_string(rotation) + ")");
        const int32_t code = self->answer("Nail_DoPredict");
        if (code != 0) return code;
        *result = self->scripted;
        result->alpha = self->alpha.empty() ? nullptr : self->alpha.data();
        return 0;
    }
    static int32_t release(void* handle) { return g_nail->releaseHandle("Nail_ReleaseHandle", handle); }
};

ScriptedNailModule::ScriptedNailModule() {
    m_table.Nail_CreateHandle = &NailCalls::create;
    m_table.Nail_LoadModelFromBuff = &NailCalls::load;
    m_table.Nail_MallocResultMemory = &NailCalls::make;
    m_table.Nail_FreeResultMemory = &NailCalls::free;
    m_table.Nail_PredictKpts = &NailCalls::keyPoints;
    m_table.Nail_DoPredict = &NailCalls::predict;
    m_table.Nail_ReleaseHandle = &NailCalls::release;
    g_nail = this;
    ModuleRegistry<NailApi>::set(&m_table);
}

ScriptedNailModule::~ScriptedNailModule() {
    ModuleRegistry<NailApi>::set(nullptr);
    g_nail = nullptr;
}

ScriptedNailModule* ScriptedNailModule::current() { return g_nail; }

struct WatchCalls {
    static int32_t create(void** handle) { return g_watch->createHandle("WatchTryon_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_watch->loadModel("WatchTryon_LoadModelFromBuff", handle, kind, data, size);
    }
    static WatchTryonResult* make(void* handle) {
        auto* self = g_watch;
        self->log("WatchTryon_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->answer("WatchTryon_MallocResultMemory") != 0) return nullptr;
        ++self->liveResults;
        return new WatchTryonResult{};
    }
    static void free(WatchTryonResult* result) {
        g_watch->freeCounted("WatchTryon_FreeResultMemory", result, g_watch->liveResults);
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        return g_watch->setFloatParam("WatchTryon_SetParamF", handle, id, value);
    }
    static int32_t run(void* handle, const WatchTryonImageArgs* args, WatchTryonResult* result) {
        auto* self = g_watch;
        self->log("WatchTryon_DO(handle=" + self->name(handle) + ")");
        self->lastMode = args->mode;
        const int32_t code = self->answer("WatchTryon_DO");
        if (code != 0) return code;
        result->watch_count = static_cast<int32_t>(self->wrists.size());
        for (size_t i = 0; i < self->wrists.size() && i < 2; ++i) {
            const ScriptedWatchTryonModule::Wrist& w = self->wrists[i];
            WatchTryonEntry& e = result->wrists[i];
            for (int k = 0; k < 12; ++k) e.pose[k] = w.pose[k];
            e.vertices = w.vertices.data();
            e.vertex_count = static_cast<int32_t>(w.vertices.size());
            e.triangles = w.triangles.data();
            e.triangle_count = static_cast<int32_t>(w.triangles.size() / 3);
            e.is_left = w.isLeft;
        }
        return 0;
    }
    static int32_t release(void* handle) { return g_watch->releaseHandle("WatchTryon_ReleaseHandle", handle); }
};

ScriptedWatchTryonModule::ScriptedWatchTryonModule() {
    m_table.WatchTryon_CreateHandle = &WatchCalls::create;
    m_table.WatchTryon_LoadModelFromBuff = &WatchCalls::load;
    m_table.WatchTryon_MallocResultMemory = &WatchCalls::make;
    m_table.WatchTryon_FreeResultMemory = &WatchCalls::free;
    m_table.WatchTryon_SetParamF = &WatchCalls::setParam;
    m_table.WatchTryon_DO = &WatchCalls::run;
    m_table.WatchTryon_ReleaseHandle = &WatchCalls::release;
    g_watch = this;
    ModuleRegistry<WatchTryonApi>::set(&m_table);
}

ScriptedWatchTryonModule::~ScriptedWatchTryonModule() {
    ModuleRegistry<WatchTryonApi>::set(nullptr);
    g_watch = nullptr;
}

ScriptedWatchTryonModule* ScriptedWatchTryonModule::current() { return g_watch; }

}  // namespace testing
}  // namespace vision
