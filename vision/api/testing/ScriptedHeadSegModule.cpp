#include "vision/api/testing/ScriptedHeadSegModule.h"

#include <cstdio>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedHeadSegModule* g_head = nullptr;
}

struct HeadSegCalls {
    static int32_t create(void** handle) { return g_head->createHandle("HSeg_CreateHandler", handle); }
    static int32_t config(void* handle, int32_t width, int32_t height) {
        auto* self = g_head;
        self->log("HSeg_SetConfig(handle=" + self->name(handle) + ", width=" + std::to_string(width) +
                  ", height=" + std::to_string(height) + ")");
        return self->answer("HSeg_SetConfig");
    }
    static int32_t param(void* handle, int32_t id, float value) {
        auto* self = g_head;
        char text[96];
        snprintf(text, sizeof(text), "HSeg_SetParam(handle=%s, id=%d, value=%g)", self->name(handle).c_str(), id,
                 static_cast<double>(value));
        self->log(text);
        return self->answer("HSeg_SetParam");
    }
    static int32_t model(void* handle, const char* data, int64_t size) {
        auto* self = g_head;
        self->log("HSeg_SetModelFromBuff(handle=" + self->name(handle) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        return self->answer("HSeg_SetModelFromBuff");
    }
    static int32_t run(void* handle, const HeadSegInput* input, HeadSegOutput* output) {
        auto* self = g_head;
        self->lastFaces.clear();
        if (input) {
            for (int32_t i = 0; i < input->face_count; ++i) self->lastFaces.push_back(input->faces[i]);
            self->log("HSeg_DoHeadSeg(handle=" + self->name(handle) + ", faces=" + std::to_string(input->face_count) +
                      ", stride=" + std::to_string(input->bytes_per_row) +
                      ", format=" + std::to_string(input->pixel_format) + ")");
        }
        const int32_t code = self->answer("HSeg_DoHeadSeg");
        if (output) {
            output->results = self->results.data();
            output->count = static_cast<int32_t>(self->results.size());
        }
        return code;
    }
    static int32_t release(void* handle) { return g_head->releaseHandle("HSeg_ReleaseHandle", handle); }
};

ScriptedHeadSegModule::ScriptedHeadSegModule() {
    m_table.HSeg_CreateHandler = &HeadSegCalls::create;
    m_table.HSeg_SetConfig = &HeadSegCalls::config;
    m_table.HSeg_SetParam = &HeadSegCalls::param;
    m_table.HSeg_SetModelFromBuff = &HeadSegCalls::model;
    m_table.HSeg_DoHeadSeg = &HeadSegCalls::run;
    m_table.HSeg_ReleaseHandle = &HeadSegCalls::release;
    g_head = this;
    ModuleRegistry<HeadSegApi>::set(&m_table);
}

ScriptedHeadSegModule::~ScriptedHeadSegModule() {
    ModuleRegistry<HeadSegApi>::set(nullptr);
    g_head = nullptr;
}

void ScriptedHeadSegModule::setResults(int n, int size) {
    results.assign(size_t(n), HeadSegResult{});
    masks.assign(size_t(n), std::vector<uint8_t>());
    for (int i = 0; i < n; ++i) {
        masks[size_t(i)].assign(size_t(size) * size_t(size), uint8_t(10 + i));
        HeadSegResult& r = results[size_t(i)];
        r.face_id = 100 + i;
        r.mask = masks[size_t(i)].data();
        r.width = size;
        r.height = size;
        r.channel = 1;
        for (int k = 0; k < 6; ++k) r.matrix[k] = k + 1 + i;
    }
}

ScriptedHeadSegModule* ScriptedHeadSegModule::current() { return g_head; }

}  // namespace testing
}  // namespace vision
