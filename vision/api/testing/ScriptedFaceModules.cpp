#include "vision/api/testing/ScriptedFaceModules.h"

#include <initializer_list>
#include <string>

namespace vision {
namespace testing {

namespace {

ScriptedFaceModule* g_face = nullptr;
ScriptedFaceAttrModule* g_attr = nullptr;

std::string hex(uint64_t value) {
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void scalePoints(AIPoint* points, int count, float sx, float sy) {
    for (int i = 0; i < count; ++i) points[i] = {points[i].x * sx, points[i].y * sy};
}

void scaleFaces(AIFaceInfo& info, float sx, float sy) {
    for (int32_t i = 0; i < info.face_count && i < AI_MAX_FACE_NUM; ++i) {
        AIFaceInfoBase& base = info.base_infos[i];
        scalePoints(base.points_array, AI_FACE_POINT_NUM, sx, sy);
        base.rect = {static_cast<int32_t>(static_cast<float>(base.rect.left) * sx),
                     static_cast<int32_t>(static_cast<float>(base.rect.top) * sy),
                     static_cast<int32_t>(static_cast<float>(base.rect.right) * sx),
                     static_cast<int32_t>(static_cast<float>(base.rect.bottom) * sy)};
        base.eye_dist *= sx;
        AIFaceInfoExtra& extra = info.extra_infos[i];
        for (AIPoint* group : {extra.eye_left, extra.eye_right}) scalePoints(group, 22, sx, sy);
        for (AIPoint* group : {extra.eyebrow_left, extra.eyebrow_right}) scalePoints(group, 13, sx, sy);
        scalePoints(extra.lips, 64, sx, sy);
        for (AIPoint* group : {extra.left_iris, extra.right_iris}) scalePoints(group, 20, sx, sy);
    }
}

}  // namespace

ScriptedFaceModule::ScriptedFaceModule() {
    m_table.FS_CreateHandlerFromBuf = &create;
    m_table.FS_AddExtraModelFromBuf = &addExtra;
    m_table.FS_AddExtraFastModelFromBuf = &addExtraFast;
    m_table.FS_SetParam = &setParam;
    m_table.FS_DoPredict = &predict;
    m_table.FS_GetFaceOcclusionInfo = &occlusionInfo;
    m_table.FS_GetMouthMaskResult = &mouthMask;
    m_table.FS_GetTeenMaskResult = &teethMask;
    m_table.FS_GetFaceMaskResult = &faceMask;
    m_table.FS_ReleaseHandle = &release;
    m_table.FS_CreateHandler = &createFromPath;
    m_table.FS_AddExtraModel = &addExtraFromPath;
    g_face = this;
    ModuleRegistry<FaceApi>::set(&m_table);
}

ScriptedFaceModule::~ScriptedFaceModule() {
    ModuleRegistry<FaceApi>::set(nullptr);
    g_face = nullptr;
}

ScriptedFaceModule* ScriptedFaceModule::current() { return g_face; }

void ScriptedFaceModule::setFaces(int32_t n) {
    faces = AIFaceInfo{};
    faces.face_count = n;
    for (int32_t i = 0; i < n && i < AI_MAX_FACE_NUM; ++i) {
        AIFaceInfoBase& base = faces.base_infos[i];
        base.rect = {10 * i, 20, 10 * i + 100, 220};
        base.score = 0.9f;
        for (int p = 0; p < AI_FACE_POINT_NUM; ++p) {
            base.points_array[p] = {static_cast<float>(p + i), static_cast<float>(2 * p)};
            base.visible_array[p] = 1.0f;
        }
        base.yaw = 90.0f;
        base.pitch = 180.0f;
        base.roll = -90.0f;
        base.eye_dist = 72.0f;
        base.id = 100 + i;
        base.action = 3;
        base.tracking_cnt = 7;
        AIFaceInfoExtra& extra = faces.extra_infos[i];
        extra.eye_count = 22;
        extra.eyebrow_count = 13;
        extra.lips_count = 64;
        extra.iris_count = 20;
        for (int p = 0; p < 22; ++p) extra.eye_left[p] = extra.eye_right[p] = {1.0f * p, 3.0f};
        for (int p = 0; p < 13; ++p) extra.eyebrow_left[p] = extra.eyebrow_right[p] = {2.0f, 1.0f * p};
        for (int p = 0; p < 64; ++p) extra.lips[p] = {1.0f, 1.0f};
        for (int p = 0; p < 20; ++p) extra.left_iris[p] = extra.right_iris[p] = {5.0f, 5.0f};
        occlusion.faces[i] = {0.25f * static_cast<float>(i), 100 + i};
    }
}

int32_t ScriptedFaceModule::create(int64_t config, const char* data, int64_t size, void** handle) {
    ScriptedFaceModule* self = g_face;
    const int32_t code = self->answer("FS_CreateHandlerFromBuf");
    if (code == 0 && handle) *handle = self->newHandle();
    self->log("FS_CreateHandlerFromBuf(config=" + hex(static_cast<uint64_t>(config)) +
              ", model=" + modelText(data, size) + ")");
    return code;
}

int32_t ScriptedFaceModule::createFromPath(uint64_t config, const char* path, void** handle) {
    ScriptedFaceModule* self = g_face;
    const int32_t code = self->answer("FS_CreateHandler");
    if (code == 0 && handle) *handle = self->newHandle();
    self->log("FS_CreateHandler(config=" + hex(config) + ", path=" + std::string(path ? path : "(null)") + ")");
    return code;
}

int32_t ScriptedFaceModule::addExtraFromPath(void* handle, uint64_t config, const char* path) {
    ScriptedFaceModule* self = g_face;
    self->log("FS_AddExtraModel(handle=" + self->name(handle) + ", config=" + hex(config) +
              ", path=" + std::string(path ? path : "(null)") + ")");
    return self->answer("FS_AddExtraModel");
}

int32_t ScriptedFaceModule::addExtra(void* handle, int32_t config, const char* data, int64_t size) {
    ScriptedFaceModule* self = g_face;
    self->log("FS_AddExtraModelFromBuf(handle=" + self->name(handle) + ", config=" + hex(uint32_t(config)) +
              ", model=" + modelText(data, size) + ")");
    return self->answer("FS_AddExtraModelFromBuf");
}

int32_t ScriptedFaceModule::addExtraFast(void* handle, const char* data, int64_t size) {
    ScriptedFaceModule* self = g_face;
    self->log("FS_AddExtraFastModelFromBuf(handle=" + self->name(handle) + ", model=" + modelText(data, size) + ")");
    return self->answer("FS_AddExtraFastModelFromBuf");
}

int32_t ScriptedFaceModule::setParam(void* handle, int32_t id, float value) {
    ScriptedFaceModule* self = g_face;
    if (self->logging) {
        char text[96];
        snprintf(text, sizeof(text), "FS_SetParam(handle=%s, id=%d, value=%g)", self->name(handle).c_str(), id,
                 static_cast<double>(value));
        self->log(text);
    }
    return self->answer("FS_SetParam");
}

int32_t ScriptedFaceModule::predict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                    int32_t stride, int32_t rotation, uint64_t config, AIFaceInfo* result) {
    ScriptedFaceModule* self = g_face;
    ++self->predictCount;
    self->lastPredictConfig = config;
    if (self->keepPixels && pixels && stride > 0 && height > 0) {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        self->lastPixels.assign(bytes, bytes + static_cast<size_t>(stride) * static_cast<size_t>(height));
    }
    if (self->logging) {
        char text[160];
        snprintf(text, sizeof(text),
                 "FS_DoPredict(handle=%s, pixels=%s, format=%d, width=%d, height=%d, stride=%d, rotation=%d, "
                 "config=0x%llx)",
                 self->name(handle).c_str(), pixels ? "set" : "null", format, width, height, stride, rotation,
                 static_cast<unsigned long long>(config));
        self->log(text);
    }
    if (self->duringPredict) self->duringPredict();
    const int32_t code = self->answer("FS_DoPredict");
    if (code == 0 && result) {
        *result = self->faces;
        if (self->facesWidth > 0 && self->facesHeight > 0 && width > 0 && height > 0)
            scaleFaces(*result, static_cast<float>(width) / static_cast<float>(self->facesWidth),
                       static_cast<float>(height) / static_cast<float>(self->facesHeight));
    }
    return code;
}

int32_t ScriptedFaceModule::occlusionInfo(void* handle, AIFaceOcclusionInfo* result) {
    ScriptedFaceModule* self = g_face;
    if (self->logging) self->log("FS_GetFaceOcclusionInfo(handle=" + self->name(handle) + ")");
    const int32_t code = self->answer("FS_GetFaceOcclusionInfo");
    if (code == 0 && result) *result = self->occlusion;
    return code;
}

int32_t ScriptedFaceModule::mask(const char* function, void* handle, uint64_t config, AIFaceMaskInfo* result) {
    if (logging) log(std::string(function) + "(handle=" + name(handle) + ", config=" + hex(config) + ")");
    const int32_t code = answer(function);
    if (code != 0 || !result) return code;
    result->face_count = faces.face_count;
    for (int32_t i = 0; i < faces.face_count && i < AI_MAX_FACE_NUM; ++i) {
        result->face_mask[i].mask_size = maskSize;
        result->face_mask[i].mask = maskBytes.data();
        result->face_mask[i].warp_mat = warp;
        result->face_mask[i].face_id = faces.base_infos[i].id;
    }
    return 0;
}

int32_t ScriptedFaceModule::mouthMask(void* handle, uint64_t config, AIFaceMaskInfo* result) {
    return g_face->mask("FS_GetMouthMaskResult", handle, config, result);
}
int32_t ScriptedFaceModule::teethMask(void* handle, uint64_t config, AIFaceMaskInfo* result) {
    return g_face->mask("FS_GetTeenMaskResult", handle, config, result);
}
int32_t ScriptedFaceModule::faceMask(void* handle, uint64_t config, AIFaceMaskInfo* result) {
    return g_face->mask("FS_GetFaceMaskResult", handle, config, result);
}

int32_t ScriptedFaceModule::release(void* handle) {
    ScriptedFaceModule* self = g_face;
    self->log("FS_ReleaseHandle(handle=" + self->name(handle) + ")");
    self->dropHandle(handle);
    return 0;
}

ScriptedFaceAttrModule::ScriptedFaceAttrModule() {
    m_table.FS_CreateAttrHandlerFromBuf = &create;
    m_table.FS_AttrLoadModelFromBuff = &loadModel;
    m_table.FS_DoAttrPredict = &predict;
    m_table.FS_DoAttrPredictBatch = &predictBatch;
    m_table.FS_ReleaseAttrHandle = &release;
    m_table.FS_CreateAttrHandler = &createFromPath;
    g_attr = this;
    ModuleRegistry<FaceAttrApi>::set(&m_table);
}

ScriptedFaceAttrModule::~ScriptedFaceAttrModule() {
    ModuleRegistry<FaceAttrApi>::set(nullptr);
    g_attr = nullptr;
}

ScriptedFaceAttrModule* ScriptedFaceAttrModule::current() { return g_attr; }

int32_t ScriptedFaceAttrModule::create(int32_t config, const char* data, int64_t size, void** handle) {
    ScriptedFaceAttrModule* self = g_attr;
    const int32_t code = self->answer("FS_CreateAttrHandlerFromBuf");
    if (code == 0 && handle) *handle = self->newHandle();
    self->log("FS_CreateAttrHandlerFromBuf(config=" + std::to_string(config) + ", model=" + modelText(data, size) +
              ")");
    return code;
}

int32_t ScriptedFaceAttrModule::createFromPath(uint64_t config, const char* path, void** handle) {
    ScriptedFaceAttrModule* self = g_attr;
    const int32_t code = self->answer("FS_CreateAttrHandler");
    if (code == 0 && handle) *handle = self->newHandle();
    self->log("FS_CreateAttrHandler(config=" + hex(config) + ", path=" + std::string(path ? path : "(null)") + ")");
    return code;
}

int32_t ScriptedFaceAttrModule::loadModel(void* handle, int32_t kind, const char* data, int64_t size) {
    ScriptedFaceAttrModule* self = g_attr;
    self->log("FS_AttrLoadModelFromBuff(handle=" + self->name(handle) + ", kind=" + std::to_string(kind) +
              ", model=" + modelText(data, size) + ")");
    return self->answer("FS_AttrLoadModelFromBuff");
}

int32_t ScriptedFaceAttrModule::predict(void* handle, const void*, int32_t format, int32_t width, int32_t height,
                                        int32_t, const AIFaceInfoBase* face, uint64_t ability,
                                        AIFaceAttrResult* out) {
    ScriptedFaceAttrModule* self = g_attr;
    ++self->predictCount;
    self->lastAbility = ability;
    if (self->logging) self->log("FS_DoAttrPredict(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
              ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
              ", face=" + std::to_string(face ? face->id : -1) + ", ability=" + hex(ability) + ")");
    const int32_t code = self->answer("FS_DoAttrPredict");
    if (code == 0 && out) *out = self->result;
    return code;
}

int32_t ScriptedFaceAttrModule::predictBatch(void* handle, const void*, int32_t format, int32_t width,
                                             int32_t height, int32_t, const AIFaceInfoBase*, int32_t count,
                                             uint64_t ability, AIFaceAttrResult* out) {
    ScriptedFaceAttrModule* self = g_attr;
    ++self->predictCount;
    self->lastAbility = ability;
    if (self->logging) self->log("FS_DoAttrPredictBatch(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
              ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
              ", count=" + std::to_string(count) + ", ability=" + hex(ability) + ")");
    const int32_t code = self->answer("FS_DoAttrPredictBatch");
    if (code == 0 && out) *out = self->result;
    return code;
}

int32_t ScriptedFaceAttrModule::release(void* handle) {
    ScriptedFaceAttrModule* self = g_attr;
    self->log("FS_ReleaseAttrHandle(handle=" + self->name(handle) + ")");
    self->dropHandle(handle);
    return 0;
}

}  // namespace testing
}  // namespace vision
