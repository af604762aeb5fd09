#include "vision/api/testing/ScriptedMattingModules.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedMattingModule* g_matting = nullptr;
ScriptedSnapShotModule* g_snapshot = nullptr;
ScriptedHairParseModule* g_hair = nullptr;

std::string frameText(const MattingImageArgs& frame) {
    return "format=" + std::to_string(frame.pixel_fmt) + ", width=" + std::to_string(frame.width) +
           ", height=" + std::to_string(frame.height) + ", stride=" + std::to_string(frame.bytes_per_row) +
           ", rotation=" + std::to_string(frame.rotation);
}
}  // namespace

struct MattingCalls {
    static int32_t create(void** handle) { return g_matting->createHandle("MP_CreateHandler", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_matting->loadModel("MP_InitModelFromBuf", handle, kind, data, size);
    }
    static int32_t setParam(void* handle, int32_t id, int32_t value) {
        auto* self = g_matting;
        self->log("MP_SetParam(handle=" + self->name(handle) + ", id=" + std::to_string(id) +
                  ", value=" + std::to_string(value) + ")");
        return self->answer("MP_SetParam");
    }
    static int32_t getParam(void* handle, int32_t id, int32_t* value) {
        auto* self = g_matting;
        self->log("MP_GetParam(handle=" + self->name(handle) + ", id=" + std::to_string(id) + ")");
        if (value) *value = id == 2 ? self->shortSide : 0;
        return self->answer("MP_GetParam");
    }
    static int32_t setPath(void* handle, const char* path) {
        auto* self = g_matting;
        self->log("MP_SetOclKernelBinPath(handle=" + self->name(handle) + ", path=" + (path ? path : "(null)") + ")");
        return self->answer("MP_SetOclKernelBinPath");
    }
    static int32_t alphaSize(void* handle, int32_t width, int32_t height, int32_t* alphaWidth, int32_t* alphaHeight) {
        auto* self = g_matting;
        self->log("MP_GetAlphaSize(handle=" + self->name(handle) + ", width=" + std::to_string(width) +
                  ", height=" + std::to_string(height) + ")");
        const int32_t code = self->answer("MP_GetAlphaSize");
        if (code == 0) {
            if (alphaWidth) *alphaWidth = self->alphaWidth;
            if (alphaHeight) *alphaHeight = self->alphaHeight;
        }
        return code;
    }
    static int32_t run(void* handle, const MattingArgs* args, MattingAlpha* alpha, float* left, float* right,
                       float* top, float* bottom) {
        auto* self = g_matting;
        self->log("MP_DoPortraitMattingRect(handle=" + self->name(handle) + ", " + frameText(args->frame) +
                  ", invert=" + std::to_string(args->invert_alpha ? 1 : 0) + ", alpha=" +
                  std::to_string(alpha->width) + "x" + std::to_string(alpha->height) + ")");
        self->lastAlpha = *alpha;
        const int32_t code = self->answer("MP_DoPortraitMattingRect");
        if (code != 0) return code;
        if (alpha->data) std::memset(alpha->data, self->alphaValue, size_t(alpha->width) * size_t(alpha->height));
        *left = self->rect[0];
        *right = self->rect[1];
        *top = self->rect[2];
        *bottom = self->rect[3];
        return 0;
    }
    static int32_t release(void* handle) { return g_matting->releaseHandle("MP_ReleaseHandle", handle); }
};

ScriptedMattingModule::ScriptedMattingModule() {
    m_table.MP_CreateHandler = &MattingCalls::create;
    m_table.MP_InitModelFromBuf = &MattingCalls::load;
    m_table.MP_SetParam = &MattingCalls::setParam;
    m_table.MP_GetParam = &MattingCalls::getParam;
    m_table.MP_SetOclKernelBinPath = &MattingCalls::setPath;
    m_table.MP_GetAlphaSize = &MattingCalls::alphaSize;
    m_table.MP_DoPortraitMattingRect = &MattingCalls::run;
    m_table.MP_ReleaseHandle = &MattingCalls::release;
    g_matting = this;
    ModuleRegistry<PortraitMattingApi>::set(&m_table);
}

ScriptedMattingModule::~ScriptedMattingModule() {
    ModuleRegistry<PortraitMattingApi>::set(nullptr);
    g_matting = nullptr;
}

ScriptedMattingModule* ScriptedMattingModule::current() { return g_matting; }

struct SnapShotCalls {
    static int32_t create(void** handle) { return g_snapshot->createHandle("SnapShot_CreateHandle", handle); }
    static int32_t setParam(void* handle, int32_t a, int32_t b, int32_t c) {
        auto* self = g_snapshot;
        self->log("SnapShot_SetParamF(handle=" + self->name(handle) + ", " + std::to_string(a) + ", " +
                  std::to_string(b) + ", " + std::to_string(c) + ")");
        return self->answer("SnapShot_SetParamF");
    }
    static int32_t run(void* handle, const SnapShotArgs* args, SnapShotVerdict* verdict) {
        auto* self = g_snapshot;
        self->log("SnapShot_DO(handle=" + self->name(handle) + ", " + frameText(args->frame) + ", values=" +
                  std::to_string(args->values[0]) + "," + std::to_string(args->values[1]) + "," +
                  std::to_string(args->values[2]) + "," + std::to_string(args->values[3]) + ")");
        self->lastArgs = *args;
        const int32_t code = self->answer("SnapShot_DO");
        if (code == 0 && verdict) verdict->take = self->verdict;
        return code;
    }
    static int32_t release(void* handle) { return g_snapshot->releaseHandle("SnapShot_ReleaseHandle", handle); }
};

ScriptedSnapShotModule::ScriptedSnapShotModule() {
    m_table.SnapShot_CreateHandle = &SnapShotCalls::create;
    m_table.SnapShot_SetParamF = &SnapShotCalls::setParam;
    m_table.SnapShot_DO = &SnapShotCalls::run;
    m_table.SnapShot_ReleaseHandle = &SnapShotCalls::release;
    g_snapshot = this;
    ModuleRegistry<SnapShotApi>::set(&m_table);
}

ScriptedSnapShotModule::~ScriptedSnapShotModule() {
    ModuleRegistry<SnapShotApi>::set(nullptr);
    g_snapshot = nullptr;
}

ScriptedSnapShotModule* ScriptedSnapShotModule::current() { return g_snapshot; }

struct HairCalls {
    static int32_t create(void** handle) { return g_hair->createHandle("HP_CreateHandler", handle); }
    static int32_t load(void* handle, const char* data, int64_t size) {
        auto* self = g_hair;
        self->log("HP_InitModelFromBuf(handle=" + self->name(handle) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        return self->answer("HP_InitModelFromBuf");
    }
    static int32_t setParam(void* handle, int32_t id, int32_t value) {
        auto* self = g_hair;
        self->log("HP_SetParamNew(handle=" + self->name(handle) + ", id=" + std::to_string(id) +
                  ", value=" + std::to_string(value) + ")");
        return self->answer("HP_SetParamNew");
    }
    static int32_t setRefine(void* handle, int32_t id, float value) {
        return g_hair->setFloatParam("HP_SetRefineParam", handle, id, value);
    }
    static int32_t parse(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                         int32_t rotation, uint8_t* mask, bool) {
        auto* self = g_hair;
        self->log("HP_DoHairParseing(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", rotation=" + std::to_string(rotation) + ")");
        const int32_t code = self->answer("HP_DoHairParseing");
        if (code != 0 || !mask) return code;
        const size_t n = size_t(self->outputWidth) * size_t(self->outputHeight);
        for (size_t i = 0; i < n; ++i) mask[i] = self->mask.empty() ? 0 : self->mask[i % self->mask.size()];
        return 0;
    }
    static int32_t shape(void* handle, int32_t* width, int32_t* height, int32_t* channels) {
        auto* self = g_hair;
        self->log("HP_GetOutputShape(handle=" + self->name(handle) + ")");
        if (width) *width = self->outputWidth;
        if (height) *height = self->outputHeight;
        if (channels) *channels = 1;
        return self->answer("HP_GetOutputShape");
    }
    static int32_t box(void*, float* a, float* b, float* c, float* d) {
        auto* self = g_hair;
        *a = self->box[0];
        *b = self->box[1];
        *c = self->box[2];
        *d = self->box[3];
        return self->answer("HP_GetHairBbox");
    }
    static float param(void*) { return g_hair->reflection; }
    static int32_t release(void* handle) { return g_hair->releaseHandle("HP_ReleaseHandle", handle); }
};

ScriptedHairParseModule::ScriptedHairParseModule() {
    m_table.HP_CreateHandler = &HairCalls::create;
    m_table.HP_InitModelFromBuf = &HairCalls::load;
    m_table.HP_SetParamNew = &HairCalls::setParam;
    m_table.HP_SetRefineParam = &HairCalls::setRefine;
    m_table.HP_DoHairParseing = &HairCalls::parse;
    m_table.HP_GetOutputShape = &HairCalls::shape;
    m_table.HP_GetHairBbox = &HairCalls::box;
    m_table.HP_GetHairParam = &HairCalls::param;
    m_table.HP_ReleaseHandle = &HairCalls::release;
    g_hair = this;
    ModuleRegistry<HairParseApi>::set(&m_table);
}

ScriptedHairParseModule::~ScriptedHairParseModule() {
    ModuleRegistry<HairParseApi>::set(nullptr);
    g_hair = nullptr;
}

ScriptedHairParseModule* ScriptedHairParseModule::current() { return g_hair; }

}  // namespace testing
}  // namespace vision
