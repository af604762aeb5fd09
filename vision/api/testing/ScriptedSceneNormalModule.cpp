#include "vision/api/testing/ScriptedSceneNormalModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedSceneNormalModule* g_normal = nullptr;
}

struct SceneNormalCalls {
    static int32_t create(void** handle) { return g_normal->createHandle("Dorvo_SceneNormal_createHandle", handle); }
    static int32_t set(void* handle, const Dorvo_SceneNormal_Params* params) {
        auto* self = g_normal;
        self->log("Dorvo_SceneNormal_setParams(handle=" + self->name(handle) + ", flag=" +
                  std::to_string(params->flag ? 1 : 0) + ", value=" + std::to_string(params->value) + ")");
        return self->answer("Dorvo_SceneNormal_setParams");
    }
    static int32_t load(void* handle, const char* data, int64_t size, const Dorvo_SceneNormal_Params*) {
        return g_normal->loadModel("Dorvo_SceneNormal_initFromBuf", handle, 0, data, size);
    }
    static int32_t process(void* handle, const Dorvo_SceneNormal_Input* input, Dorvo_SceneNormal_Result* result) {
        auto* self = g_normal;
        self->log("Dorvo_SceneNormal_process(handle=" + self->name(handle) + ")");
        self->lastInput = *input;
        self->lastImage.clear();
        for (int32_t y = 0; y < input->image.height; ++y) {
            const uint8_t* row = input->image.data + y * input->image.bytes_per_row;
            self->lastImage.insert(self->lastImage.end(), row, row + input->image.width * input->image.channels);
        }
        const int32_t code = self->answer("Dorvo_SceneNormal_process");
        if (code != 0) return code;
        result->normal = Dorvo_Mat{self->map.empty() ? nullptr : self->map.data(), self->width, self->height,
                                   self->channels, int64_t(self->width) * self->channels, 0};
        return 0;
    }
    static int32_t release(void* handle) { return g_normal->releaseHandle("Dorvo_SceneNormal_releaseHandle", handle); }
};

ScriptedSceneNormalModule::ScriptedSceneNormalModule() {
    m_table.Dorvo_SceneNormal_createHandle = &SceneNormalCalls::create;
    m_table.Dorvo_SceneNormal_setParams = &SceneNormalCalls::set;
    m_table.Dorvo_SceneNormal_initFromBuf = &SceneNormalCalls::load;
    m_table.Dorvo_SceneNormal_process = &SceneNormalCalls::process;
    m_table.Dorvo_SceneNormal_releaseHandle = &SceneNormalCalls::release;
    g_normal = this;
    ModuleRegistry<SceneNormalApi>::set(&m_table);
}

ScriptedSceneNormalModule::~ScriptedSceneNormalModule() {
    ModuleRegistry<SceneNormalApi>::set(nullptr);
    g_normal = nullptr;
}

ScriptedSceneNormalModule* ScriptedSceneNormalModule::current() { return g_normal; }

}  // namespace testing
}  // namespace vision
