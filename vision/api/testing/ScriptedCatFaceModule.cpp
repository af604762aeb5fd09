#include "vision/api/testing/ScriptedCatFaceModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedCatFaceModule* g_cat = nullptr;
}

struct CatFaceCalls {
    static int32_t create(const char* data, int64_t size, int32_t maxFaces, void** handle) {
        auto* self = g_cat;
        const int32_t code = self->answer("CF_CreateHandlerFromBuf");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("CF_CreateHandlerFromBuf(model=" + ScriptedModule::modelText(data, size) +
                  ", max=" + std::to_string(maxFaces) + ")");
        return code;
    }
    static int32_t run(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                       int32_t rotation, CatFaceResult* result) {
        auto* self = g_cat;
        self->log("CF_DoPredict(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", rotation=" + std::to_string(rotation) + ")");
        const int32_t code = self->answer("CF_DoPredict");
        if (code == 0 && result) *result = self->result;
        return code;
    }
    static int32_t release(void* handle) { return g_cat->releaseHandle("CF_ReleaseHandle", handle); }
};

ScriptedCatFaceModule::ScriptedCatFaceModule() {
    m_table.CF_CreateHandlerFromBuf = &CatFaceCalls::create;
    m_table.CF_DoPredict = &CatFaceCalls::run;
    m_table.CF_ReleaseHandle = &CatFaceCalls::release;
    g_cat = this;
    ModuleRegistry<CatFaceApi>::set(&m_table);
}

ScriptedCatFaceModule::~ScriptedCatFaceModule() {
    ModuleRegistry<CatFaceApi>::set(nullptr);
    g_cat = nullptr;
}

ScriptedCatFaceModule* ScriptedCatFaceModule::current() { return g_cat; }

}  // namespace testing
}  // namespace vision
