#include "vision/api/testing/ScriptedClothesSegModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedClothesSegModule* g_clothes = nullptr;
}

struct ClothesCalls {
    static int32_t create(void** handle) { return g_clothes->createHandle("ClothesSeg_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_clothes->loadModel("ClothesSeg_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        return g_clothes->setFloatParam("ClothesSeg_SetParamF", handle, id, value);
    }
    static int32_t run(void* handle, const ClothesSegInput* input, ClothesSegOutput* output) {
        auto* self = g_clothes;
        self->log("ClothesSeg_DO(handle=" + self->name(handle) + ", format=" + std::to_string(input->pixel_fmt) +
                  ", width=" + std::to_string(input->width) + ", height=" + std::to_string(input->height) + ")");
        const int32_t code = self->answer("ClothesSeg_DO");
        if (code != 0) return code;
        *output = self->output;
        output->mask = self->mask.empty() ? nullptr : self->mask.data();
        return 0;
    }
    static int32_t release(void* handle) { return g_clothes->releaseHandle("ClothesSeg_ReleaseHandle", handle); }
};

ScriptedClothesSegModule::ScriptedClothesSegModule() {
    m_table.ClothesSeg_CreateHandle = &ClothesCalls::create;
    m_table.ClothesSeg_LoadModelFromBuff = &ClothesCalls::load;
    m_table.ClothesSeg_SetParamF = &ClothesCalls::setParam;
    m_table.ClothesSeg_DO = &ClothesCalls::run;
    m_table.ClothesSeg_ReleaseHandle = &ClothesCalls::release;
    g_clothes = this;
    ModuleRegistry<ClothesSegApi>::set(&m_table);
}

ScriptedClothesSegModule::~ScriptedClothesSegModule() {
    ModuleRegistry<ClothesSegApi>::set(nullptr);
    g_clothes = nullptr;
}

ScriptedClothesSegModule* ScriptedClothesSegModule::current() { return g_clothes; }

}  // namespace testing
}  // namespace vision
