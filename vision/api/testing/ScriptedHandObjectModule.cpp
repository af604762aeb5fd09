#include "vision/api/testing/ScriptedHandObjectModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedHandObjectModule* g_module = nullptr;
}

struct HandObjectCalls {
    static int32_t create(void** handle) {
        return g_module->createHandle("Dorvo_HandObjectSegTrack_createHandle", handle);
    }
    static int32_t init(void* handle, const char* path, const char* data, int64_t size) {
        auto* self = g_module;
        self->log("Dorvo_HandObjectSegTrack_init(handle=" + self->name(handle) + ", path=" +
                  (path ? path : "(null)") + ", model=" + ScriptedModule::modelText(data, size) + ")");
        return self->answer("Dorvo_HandObjectSegTrack_init");
    }
    static int32_t defaults(void* handle, Dorvo_HandObjectSegTrack_Params* params) {
        auto* self = g_module;
        self->log("Dorvo_HandObjectSegTrack_getDefaultParams(handle=" + self->name(handle) + ")");
        if (params) *params = self->defaults;
        return self->answer("Dorvo_HandObjectSegTrack_getDefaultParams");
    }
    static int32_t set(void* handle, const Dorvo_HandObjectSegTrack_Params* params) {
        auto* self = g_module;
        self->log("Dorvo_HandObjectSegTrack_setParams(handle=" + self->name(handle) + ")");
        if (params) self->lastParams = *params;
        return self->answer("Dorvo_HandObjectSegTrack_setParams");
    }
    static int32_t process(void* handle, const Dorvo_HandObjectSegTrack_Input* input,
                           Dorvo_HandObjectSegTrack_Result* result) {
        auto* self = g_module;
        self->log("Dorvo_HandObjectSegTrack_process(handle=" + self->name(handle) + ")");
        self->lastMat = input->image;
        self->lastFormat = input->format;
        self->lastImage.clear();
        for (int32_t y = 0; y < input->image.height; ++y) {
            const uint8_t* row = input->image.data + y * input->image.bytes_per_row;
            self->lastImage.insert(self->lastImage.end(), row, row + input->image.width * input->image.channels);
        }
        const int32_t code = self->answer("Dorvo_HandObjectSegTrack_process");
        if (code != 0) return code;
        *result = Dorvo_HandObjectSegTrack_Result{};
        result->mask = self->mask.empty() ? nullptr : self->mask.data();
        result->mask_width = self->maskWidth;
        result->mask_height = self->maskHeight;
        result->mask_channels = self->maskChannels;
        result->object_count = static_cast<int32_t>(self->objects.size());
        for (size_t i = 0; i < self->objects.size() && i < size_t(kHandObjectMaxObjects); ++i) {
            for (size_t k = 0; k < 5 && k < self->objects[i].size(); ++k) result->objects[i][k] = self->objects[i][k];
        }
        return 0;
    }
    static int32_t release(void* handle) {
        return g_module->releaseHandle("Dorvo_HandObjectSegTrack_releaseHandle", handle);
    }
};

ScriptedHandObjectModule::ScriptedHandObjectModule() {
    m_table.Dorvo_HandObjectSegTrack_createHandle = &HandObjectCalls::create;
    m_table.Dorvo_HandObjectSegTrack_init = &HandObjectCalls::init;
    m_table.Dorvo_HandObjectSegTrack_getDefaultParams = &HandObjectCalls::defaults;
    m_table.Dorvo_HandObjectSegTrack_setParams = &HandObjectCalls::set;
    m_table.Dorvo_HandObjectSegTrack_process = &HandObjectCalls::process;
    m_table.Dorvo_HandObjectSegTrack_releaseHandle = &HandObjectCalls::release;
    g_module = this;
    ModuleRegistry<HandObjectSegTrackApi>::set(&m_table);
}

ScriptedHandObjectModule::~ScriptedHandObjectModule() {
    ModuleRegistry<HandObjectSegTrackApi>::set(nullptr);
    g_module = nullptr;
}

ScriptedHandObjectModule* ScriptedHandObjectModule::current() { return g_module; }

}  // namespace testing
}  // namespace vision
