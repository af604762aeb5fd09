#include "vision/api/testing/ScriptedBuildingSegModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedBuildingSegModule* g_building = nullptr;
}

struct BuildingCalls {
    static int32_t create(void** handle) { return g_building->createHandle("Dorvo_BuildingSeg_createHandle", handle); }
    static int32_t load(void* handle, const char* data, int64_t size) {
        return g_building->loadModel("Dorvo_BuildingSeg_initFromBuf", handle, 0, data, size);
    }
    static int32_t defaults(void* handle, Dorvo_BuildingSeg_Params* params) {
        auto* self = g_building;
        self->log("Dorvo_BuildingSeg_getDefaultParams(handle=" + self->name(handle) + ")");
        *params = self->defaults;
        return self->answer("Dorvo_BuildingSeg_getDefaultParams");
    }
    static int32_t set(void* handle, const Dorvo_BuildingSeg_Params* params) {
        auto* self = g_building;
        self->log("Dorvo_BuildingSeg_setParams(handle=" + self->name(handle) + ")");
        self->sentParams.push_back(*params);
        return self->answer("Dorvo_BuildingSeg_setParams");
    }
    static int32_t process(void* handle, const Dorvo_BuildingSeg_Input* input, Dorvo_BuildingSeg_Result* result) {
        auto* self = g_building;
        self->log("Dorvo_BuildingSeg_process(handle=" + self->name(handle) + ")");
        self->lastInput = *input;
        self->lastImage.clear();
        for (int32_t y = 0; y < input->image.height; ++y) {
            const uint8_t* row = input->image.data + y * input->image.bytes_per_row;
            self->lastImage.insert(self->lastImage.end(), row, row + input->image.width * input->image.channels);
        }
        const int32_t code = self->answer("Dorvo_BuildingSeg_process");
        if (code != 0) return code;
        result->mask = Dorvo_Mat{self->mask.empty() ? nullptr : self->mask.data(), self->maskWidth, self->maskHeight,
                                 self->maskChannels, int64_t(self->maskWidth) * self->maskChannels, 0};
        result->shiftX = self->shift[0];
        result->shiftY = self->shift[1];
        return 0;
    }
    static int32_t release(void* handle) { return g_building->releaseHandle("Dorvo_BuildingSeg_releaseHandle", handle); }
};

ScriptedBuildingSegModule::ScriptedBuildingSegModule() {
    m_table.Dorvo_BuildingSeg_createHandle = &BuildingCalls::create;
    m_table.Dorvo_BuildingSeg_initFromBuf = &BuildingCalls::load;
    m_table.Dorvo_BuildingSeg_getDefaultParams = &BuildingCalls::defaults;
    m_table.Dorvo_BuildingSeg_setParams = &BuildingCalls::set;
    m_table.Dorvo_BuildingSeg_process = &BuildingCalls::process;
    m_table.Dorvo_BuildingSeg_releaseHandle = &BuildingCalls::release;
    g_building = this;
    ModuleRegistry<BuildingSegApi>::set(&m_table);
}

ScriptedBuildingSegModule::~ScriptedBuildingSegModule() {
    ModuleRegistry<BuildingSegApi>::set(nullptr);
    g_building = nullptr;
}

ScriptedBuildingSegModule* ScriptedBuildingSegModule::current() { return g_building; }

}  // namespace testing
}  // namespace vision
