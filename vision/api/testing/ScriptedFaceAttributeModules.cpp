#include "vision/api/testing/ScriptedFaceAttributeModules.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedFaceGanModule* g_gan = nullptr;
ScriptedFaceBeautyModule* g_beauty = nullptr;
}  // namespace

struct FaceGanCalls {
    static int32_t create(void** handle) { return g_gan->createHandle("Gan_CreateHandler", handle); }
    static int32_t init(void* handle, const char* data, int64_t size, int32_t first, int32_t second) {
        auto* self = g_gan;
        self->log("Gan_InitModelFromBuf(handle=" + self->name(handle) + ", model=" +
                  ScriptedModule::modelText(data, size) + ", " + std::to_string(first) + ", " +
                  std::to_string(second) + ")");
        return self->answer("Gan_InitModelFromBuf");
    }
    static int32_t run(void* handle, const FaceGanInput* input, int32_t config, FaceGanOutput* output) {
        auto* self = g_gan;
        if (input) self->lastInput = *input;
        self->log("Gan_DoFaceGan(handle=" + self->name(handle) + ", config=" + std::to_string(config) + ")");
        const int32_t code = self->answer("Gan_DoFaceGan");
        if (code == 0 && output) *output = self->output;
        return code;
    }
    static int32_t param(void* handle, uint32_t id, float value) {
        auto* self = g_gan;
        self->log("Gan_SetParam(handle=" + self->name(handle) + ", id=" + std::to_string(id) +
                  ", value=" + ScriptedModule::numberText(value) + ")");
        return self->answer("Gan_SetParam");
    }
    static int32_t release(void* handle) {
        auto* self = g_gan;
        self->log("Gan_ReleaseHandle(handle=" + self->name(handle) + ")");
        self->dropHandle(handle);
        return self->answer("Gan_ReleaseHandle");
    }
};

struct FaceBeautyCalls {
    static int32_t create(int32_t config, const char* data, int64_t size, void** handle) {
        auto* self = g_beauty;
        const int32_t code = self->answer("FS_CreateFaceBeautyHandlerFromBuf");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("FS_CreateFaceBeautyHandlerFromBuf(config=" + std::to_string(config) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        return code;
    }
    static int32_t run(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                       const AIFaceInfoBase*, int32_t count, FaceBeautyOutput* output) {
        auto* self = g_beauty;
        self->log("FS_DoFaceBeautyPredict(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", count=" + std::to_string(count) + ")");
        const int32_t code = self->answer("FS_DoFaceBeautyPredict");
        if (code == 0 && output) *output = self->output;
        return code;
    }
    static int32_t release(void* handle) { return g_beauty->releaseHandle("FS_ReleaseFaceBeautyHandle", handle); }
};

ScriptedFaceGanModule::ScriptedFaceGanModule() {
    m_table.Gan_CreateHandler = &FaceGanCalls::create;
    m_table.Gan_InitModelFromBuf = &FaceGanCalls::init;
    m_table.Gan_DoFaceGan = &FaceGanCalls::run;
    m_table.Gan_ReleaseHandle = &FaceGanCalls::release;
    m_table.Gan_SetParam = &FaceGanCalls::param;
    g_gan = this;
    ModuleRegistry<FaceGanApi>::set(&m_table);
}
ScriptedFaceGanModule::~ScriptedFaceGanModule() {
    ModuleRegistry<FaceGanApi>::set(nullptr);
    g_gan = nullptr;
}
ScriptedFaceGanModule* ScriptedFaceGanModule::current() { return g_gan; }

ScriptedFaceBeautyModule::ScriptedFaceBeautyModule() {
    m_table.FS_CreateFaceBeautyHandlerFromBuf = &FaceBeautyCalls::create;
    m_table.FS_DoFaceBeautyPredict = &FaceBeautyCalls::run;
    m_table.FS_ReleaseFaceBeautyHandle = &FaceBeautyCalls::release;
    g_beauty = this;
    ModuleRegistry<FaceBeautyApi>::set(&m_table);
}
ScriptedFaceBeautyModule::~ScriptedFaceBeautyModule() {
    ModuleRegistry<FaceBeautyApi>::set(nullptr);
    g_beauty = nullptr;
}
void ScriptedFaceBeautyModule::add(int k, const char* name, float value, float score) {
    FaceBeautyBlock& block = output.faces[k];
    FaceBeautyEntry& entry = block.entries[block.count++];
    std::snprintf(entry.name, sizeof(entry.name), "%s", name);
    entry.value = value;
    entry.score = score;
}
ScriptedFaceBeautyModule* ScriptedFaceBeautyModule::current() { return g_beauty; }

}  // namespace testing
}  // namespace vision
