#include "vision/api/testing/ScriptedHandModule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vision {
namespace testing {

namespace {

ScriptedHandModule* g_hand = nullptr;

std::string num(double value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

}  // namespace

struct HandCalls {
    static int32_t create(void** handle) {
        auto* self = g_hand;
        const int32_t code = self->answer("HS_CreateHandler");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("HS_CreateHandler()");
        return code;
    }
    static int32_t release(void* handle) {
        auto* self = g_hand;
        self->log("HS_ReleaseHandle(handle=" + self->name(handle) + ")");
        for (const auto& ring : self->m_rings) {
            if (ring.second == handle) ++self->m_orphaned;
        }
        self->dropHandle(handle);
        return self->answer("HS_ReleaseHandle");
    }
    static int32_t load(void* handle, int64_t kind, const char* data, int64_t size) {
        auto* self = g_hand;
        self->log("HS_SetModelFromBuf(handle=" + self->name(handle) + ", kind=" + std::to_string(kind) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        const int32_t code = self->answer("HS_SetModelFromBuf");
        if (code == 0) self->models[handle].push_back(kind);
        return code;
    }
    static int32_t loadPath(void* handle, int64_t kind, const char* path) {
        auto* self = g_hand;
        self->log("HS_SetModel(handle=" + self->name(handle) + ", kind=" + std::to_string(kind) +
                  ", path=" + std::string(path ? path : "(null)") + ")");
        const int32_t code = self->answer("HS_SetModel");
        if (code == 0) self->models[handle].push_back(kind);
        return code;
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        auto* self = g_hand;
        self->log("HS_SetParam(handle=" + self->name(handle) + ", id=" + std::to_string(id) + ", value=" + num(value) +
                  ")");
        return self->answer("HS_SetParam");
    }
    static int32_t predict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                           int32_t stride, int32_t rotation, int64_t mode, HSHandResult* result, int32_t delay) {
        auto* self = g_hand;
        self->log("HS_DoPredict(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", rotation=" + std::to_string(rotation) +
                  ", mode=" + std::to_string(mode) + ", delay=" + std::to_string(delay) + ")");
        const int32_t code = self->answer("HS_DoPredict");
        if (code != 0 || !result || !pixels) return code;
        const int32_t count = std::min<int32_t>(static_cast<int32_t>(self->hands.size()), HS_MAX_HAND_NUM);
        for (int32_t i = 0; i < count; ++i) result->p_hands[i] = self->hands[size_t(i)];
        result->hand_count = count;
        return 0;
    }
    static int32_t extra(void* handle, HSHandExtraResult* out) {
        auto* self = g_hand;
        self->log("HS_GetHandResultExtra(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("HS_GetHandResultExtra");
        if (code != 0 || !out) return code;
        const int32_t count = std::min<int32_t>(static_cast<int32_t>(self->extras.size()), HS_MAX_HAND_NUM);
        for (int32_t i = 0; i < count; ++i) out->hands[i] = self->extras[size_t(i)];
        out->hand_count = count;
        return 0;
    }
    static HSRingResult* mallocRing(void* handle, int32_t height, int32_t width) {
        auto* self = g_hand;
        self->log("HS_MallocResultForRingMemory(handle=" + self->name(handle) + ", height=" + std::to_string(height) +
                  ", width=" + std::to_string(width) + ")");
        if (self->answer("HS_MallocResultForRingMemory") != 0) return nullptr;
        auto* memory = new HSRingResult();
        std::memset(memory, 0, sizeof(*memory));
        // The record owns its mask, sized once here as the module sizes it.
        memory->mask_width = self->ringMaskWidth;
        memory->mask_height = self->ringMaskHeight;
        const size_t bytes = size_t(std::max(self->ringMaskWidth, 0)) * size_t(std::max(self->ringMaskHeight, 0));
        memory->mask = bytes > 0 ? new uint8_t[bytes]() : nullptr;
        self->m_rings[memory] = handle;
        return memory;
    }
    static int32_t ring(void* handle, HSRingResult* memory) {
        auto* self = g_hand;
        self->log("HS_GetHandResultForRing(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("HS_GetHandResultForRing");
        if (code != 0 || !memory) return code;
        const size_t count = std::min<size_t>(self->rings.size(), HS_MAX_HAND_NUM);
        for (size_t i = 0; i < count; ++i) memory->rings[i] = self->rings[i];
        const size_t room = size_t(std::max(memory->mask_width, 0)) * size_t(std::max(memory->mask_height, 0));
        if (memory->mask) std::copy_n(self->ringMask.begin(), std::min(room, self->ringMask.size()), memory->mask);
        memory->ring_count = self->ringMask.empty() || !memory->mask ? 0 : 1;
        return 0;
    }
    static int32_t freeRing(void* handle, HSRingResult* memory) {
        auto* self = g_hand;
        self->log("HS_FreeResultForRingMemory(handle=" + self->name(handle) + ")");
        auto found = self->m_rings.find(memory);
        if (found == self->m_rings.end()) {
            ++self->m_misplacedFrees;
            return 0;
        }
        if (found->second != handle || !self->isLive(handle)) ++self->m_misplacedFrees;
        self->m_rings.erase(found);
        delete[] memory->mask;
        delete memory;
        return 0;
    }
};

ScriptedHandModule::ScriptedHandModule() {
    m_table.HS_CreateHandler = &HandCalls::create;
    m_table.HS_ReleaseHandle = &HandCalls::release;
    m_table.HS_SetModelFromBuf = &HandCalls::load;
    m_table.HS_SetParam = &HandCalls::setParam;
    m_table.HS_DoPredict = &HandCalls::predict;
    m_table.HS_GetHandResultExtra = &HandCalls::extra;
    m_table.HS_MallocResultForRingMemory = &HandCalls::mallocRing;
    m_table.HS_GetHandResultForRing = &HandCalls::ring;
    m_table.HS_FreeResultForRingMemory = &HandCalls::freeRing;
    m_table.HS_SetModel = &HandCalls::loadPath;
    g_hand = this;
    ModuleRegistry<HandApi>::set(&m_table);
}

ScriptedHandModule::~ScriptedHandModule() {
    ModuleRegistry<HandApi>::set(nullptr);
    for (auto& ring : m_rings) delete ring.first;
    g_hand = nullptr;
}

ScriptedHandModule* ScriptedHandModule::current() { return g_hand; }

}  // namespace testing
}  // namespace vision
