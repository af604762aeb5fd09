#include "vision/api/testing/ScriptedHdrNetModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedHdrNetModule* g_hdr = nullptr;
}

struct HdrNetCalls {
    static int32_t create(void** handle) { return g_hdr->createHandle("Hdrnet_CreateHandler", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_hdr->loadModel("Hdrnet_InitModelFromBuf", handle, kind, data, size);
    }
    static int32_t param(void* handle, const HdrnetModelParam** out) {
        auto* self = g_hdr;
        self->log("Hdrnet_GetModelParam(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("Hdrnet_GetModelParam");
        if (code == 0 && out) *out = &self->param;
        return code;
    }
    static int32_t set(void* handle, int32_t id, float value) {
        auto* self = g_hdr;
        self->log("Hdrnet_SetParam(handle=" + self->name(handle) + ", id=" + std::to_string(id) +
                  ", value=" + ScriptedModule::numberText(value) + ")");
        return self->answer("Hdrnet_SetParam");
    }
    static int32_t run(void* handle, const uint8_t*, int32_t height, int32_t width, int32_t stride, int32_t order,
                       const float** grid) {
        auto* self = g_hdr;
        self->log("Hdrnet_RunGridNet(handle=" + self->name(handle) + ", height=" + std::to_string(height) +
                  ", width=" + std::to_string(width) + ", stride=" + std::to_string(stride) +
                  ", order=" + std::to_string(order) + ")");
        self->lastOrder = order;
        const int32_t code = self->answer("Hdrnet_RunGridNet");
        if (code != 0) return code;
        ++self->runs;
        for (size_t i = 0; i < self->grid.size(); ++i) self->grid[i] = float(i) + float(self->runs);
        if (grid) *grid = self->grid.data();
        return 0;
    }
    static int32_t release(void* handle) { return g_hdr->releaseHandle("Hdrnet_ReleaseHandle", handle); }
};

ScriptedHdrNetModule::ScriptedHdrNetModule() : grid(size_t(kHdrnetGridFloats), 0.0f) {
    for (int i = 0; i < 9; ++i) param.ccm[i] = float(i + 1);
    for (int i = 0; i < 3; ++i) param.ccm_bias[i] = float(i + 1);
    for (int i = 0; i < 48; ++i) param.shifts[i] = float(i + 1);
    for (int i = 0; i < 48; ++i) param.slopes[i] = float(i + 1);
    for (int i = 0; i < 3; ++i) param.channel_mix_weight[i] = float(i + 1);
    param.channel_mix_bias = 7.0f;
    m_table.Hdrnet_CreateHandler = &HdrNetCalls::create;
    m_table.Hdrnet_InitModelFromBuf = &HdrNetCalls::load;
    m_table.Hdrnet_GetModelParam = &HdrNetCalls::param;
    m_table.Hdrnet_SetParam = &HdrNetCalls::set;
    m_table.Hdrnet_RunGridNet = &HdrNetCalls::run;
    m_table.Hdrnet_ReleaseHandle = &HdrNetCalls::release;
    g_hdr = this;
    ModuleRegistry<HdrNetApi>::set(&m_table);
}

ScriptedHdrNetModule::~ScriptedHdrNetModule() {
    ModuleRegistry<HdrNetApi>::set(nullptr);
    g_hdr = nullptr;
}

ScriptedHdrNetModule* ScriptedHdrNetModule::current() { return g_hdr; }

}  // namespace testing
}  // namespace vision
