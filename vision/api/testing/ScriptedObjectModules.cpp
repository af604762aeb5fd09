#include "vision/api/testing/ScriptedObjectModules.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedGOModule* g_go = nullptr;
ScriptedMugModule* g_mug = nullptr;

std::string imageText(int32_t format, int32_t width, int32_t height, int32_t stride) {
    return "format=" + std::to_string(format) + ", width=" + std::to_string(width) +
           ", height=" + std::to_string(height) + ", stride=" + std::to_string(stride);
}
}  // namespace

struct GOCalls {
    static int32_t create(void** handle) { return g_go->createHandle("GO_CreateHandler", handle); }
    static int32_t load(void* handle, const char* data, int64_t size) {
        return g_go->loadModel("GO_InitModelFromBuf", handle, 0, data, size);
    }
    static int32_t param(void* handle, int32_t id, float value) {
        return g_go->setFloatParam("GO_SetParam", handle, id, value);
    }
    static int32_t run(const char* function, void* handle, const GOImage* image, GOAnswer* answer) {
        auto* self = g_go;
        self->log(std::string(function) + "(handle=" + self->name(handle) + ", " +
                  (image ? imageText(image->format, image->width, image->height, image->stride) +
                               ", detect=" + std::to_string(image->detect)
                         : std::string("image=null")) +
                  ")");
        const int32_t code = self->answer(function);
        if (code == 0 && answer) *answer = self->result;
        return code;
    }
    static int32_t detect(void* handle, const GOImage* image, GOAnswer* answer) {
        return run("GO_DoDetect", handle, image, answer);
    }
    static int32_t predict(void* handle, const GOImage* image, GOAnswer* answer) {
        return run("GO_DoPredict", handle, image, answer);
    }
    static int32_t release(void* handle) { return g_go->releaseHandle("GO_ReleaseHandle", handle); }
};

ScriptedGOModule::ScriptedGOModule() {
    m_table = {&GOCalls::create, &GOCalls::load, &GOCalls::param, &GOCalls::detect, &GOCalls::predict,
               &GOCalls::release};
    g_go = this;
    ModuleRegistry<GOApi>::set(&m_table);
}
ScriptedGOModule::~ScriptedGOModule() {
    ModuleRegistry<GOApi>::set(nullptr);
    g_go = nullptr;
}
ScriptedGOModule* ScriptedGOModule::current() { return g_go; }

struct MugCalls {
    static int32_t create(void** handle) { return g_mug->createHandle("MUG_CreateHandler", handle); }
    static int32_t load(void* handle, const char* data, int64_t size) {
        return g_mug->loadModel("MUG_InitModelFromBuf", handle, 0, data, size);
    }
    static int32_t param(void* handle, int32_t value) {
        g_mug->log("MUG_SetParam(handle=" + g_mug->name(handle) + ", value=" + std::to_string(value) + ")");
        return g_mug->answer("MUG_SetParam");
    }
    static int32_t detect(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                          int32_t rotation, MugInfos* answer) {
        auto* self = g_mug;
        self->log("MUG_DoMugDetect(handle=" + self->name(handle) + ", " + imageText(format, width, height, stride) +
                  ", rotation=" + std::to_string(rotation) + ")");
        const int32_t code = self->answer("MUG_DoMugDetect");
        if (code == 0 && answer) *answer = self->result;
        return code;
    }
    static int32_t release(void* handle) { return g_mug->releaseHandle("MUG_ReleaseHandle", handle); }
};

ScriptedMugModule::ScriptedMugModule() {
    m_table = {&MugCalls::create, &MugCalls::load, &MugCalls::param, &MugCalls::detect, &MugCalls::release};
    g_mug = this;
    ModuleRegistry<MugApi>::set(&m_table);
}
ScriptedMugModule::~ScriptedMugModule() {
    ModuleRegistry<MugApi>::set(nullptr);
    g_mug = nullptr;
}
ScriptedMugModule* ScriptedMugModule::current() { return g_mug; }

}  // namespace testing
}  // namespace vision
