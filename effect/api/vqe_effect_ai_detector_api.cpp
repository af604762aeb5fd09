// The standalone detectors: argument checks, the detector handle table and
// the copies between the vision modules' records and the public ones.
#include "effect/api/vqe_effect_ai_detector_api.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "effect/api/DetectorHandleTable.h"
#include "foundation/log/VQELog.h"
#include "vision/api/AnimojiApi.h"
#include "vision/api/FaceApi.h"
#include "vision/api/HandApi.h"

namespace {

using VQE::api::DetectorHandleTable;
using vision::callModule;
using vision::moduleFunction;

constexpr const char* kFace = "FaceDetect";
constexpr const char* kAttr = "FaceAttr";
constexpr const char* kHand = "HandDetect";
constexpr const char* kAnimoji = "Animoji";

constexpr int kUnknownHandle = -5;
constexpr int kFaceRefused = -22;
constexpr int kHandRefused = -26;
constexpr int kBadPixelFormat = -38;
constexpr int kBadParamKind = -39;
constexpr int kBadArgument = -47;
constexpr int kBadMaskKind = -104;

constexpr int kMaxMaskSize = 256;
constexpr int kEyePointA = 74;
constexpr int kEyePointB = 77;
constexpr int kAnimojiFacePoints = 212;

static_assert(sizeof(vqe_ai_animoji_info) == sizeof(vision::AMAnimojiInfo), "animoji records");
static_assert(offsetof(vqe_ai_animoji_info, face_id) == offsetof(vision::AMAnimojiInfo, face_id), "animoji records");
static_assert(offsetof(vision::HSHandInfo, seq_action) == offsetof(vqe_ai_hand_info_st, seq_action) &&
                  offsetof(vision::HSHandInfo, segment_data) >= sizeof(vqe_ai_hand_info_st),
              "the public hand record is the module record's head");
static_assert(sizeof(vqe_ai_face_mask_st::mask) == kMaxMaskSize * kMaxMaskSize, "mask slot");

// A module handle that goes back to its module when the last reference
// goes.  The module is looked up at release time: the handle belongs to
// whichever table is registered, and with none registered there is nothing
// left to call.
template <class Api>
DetectorHandleTable::ModuleHandle Own(void* handle, int32_t (*Api::*release)(void*)) {
    return DetectorHandleTable::ModuleHandle(handle, [release](void* h) { callModule(release, 0, h); });
}

// Adds a created module handle and writes its number; a full table gives
// the handle straight back to its module.
template <class Api>
int Register(const char* kind, void* handle, int32_t (*Api::*release)(void*), int64_t* out) {
    const int number = DetectorHandleTable::instance().addHandle(kind, Own(handle, release));
    if (number <= 0) {
        VQE_LOGE("%s: no detector number left", kind);
        return number;
    }
    *out = number;
    return 0;
}

DetectorHandleTable::ModuleHandle Lookup(const char* kind, int64_t handle, const char* function) {
    DetectorHandleTable::ModuleHandle found = DetectorHandleTable::instance().getHandle(kind, handle);
    if (!found) VQE_LOGE("%s: unknown detector handle %lld", function, static_cast<long long>(handle));
    return found;
}

bool PixelFormatOk(unsigned format, const char* function) {
    if (format <= 3) return true;
    VQE_LOGE("%s: pixel format %u is not 0 to 3", function, format);
    return false;
}

bool Present(const void* record, const char* function) {
    if (record) return true;
    VQE_LOGE("%s: null output", function);
    return false;
}

int Destroy(const char* kind, int64_t handle, const char* function) {
    const int rc = DetectorHandleTable::instance().removeHandle(kind, handle);
    if (rc != 0) VQE_LOGE("%s: unknown detector handle %lld", function, static_cast<long long>(handle));
    return rc;
}

void CopyAttribute(const vision::AIFaceAttrInfo& in, vqe_ai_face_attribute_info_st& out) {
    out = vqe_ai_face_attribute_info_st{};
    out.age = in.age;
    out.boy_prob = in.boy_prob;
    out.attractive = in.attractive;
    out.happy_score = in.happy_score;
    out.exp_type = in.exp_type;
    std::memcpy(out.exp_probs, in.exp_probs, sizeof(out.exp_probs));
    out.reserved[0] = in.extra0;
    out.reserved[1] = in.extra1;
}

}  // namespace

int vqe_effect_ai_face_detect_create(uint64_t config, const char* model_path, int64_t* handle) {
    if (!Present(handle, "vqe_effect_ai_face_detect_create")) return kBadArgument;
    void* module = nullptr;
    const int32_t rc = callModule(&vision::FaceApi::FS_CreateHandler, vision::kVisionNoModule, config,
                                  model_path ? model_path : "", &module);
    if (rc != 0 || !module) {
        VQE_LOGE("vqe_effect_ai_face_detect_create: the face module refused (%d)", rc);
        if (module) callModule(&vision::FaceApi::FS_ReleaseHandle, 0, module);
        return kFaceRefused;
    }
    return Register(kFace, module, &vision::FaceApi::FS_ReleaseHandle, handle);
}

int vqe_effect_ai_face_detect_add_extra_model(int64_t handle, uint64_t model_kind, const char* model_path) {
    const auto module = Lookup(kFace, handle, "vqe_effect_ai_face_detect_add_extra_model");
    if (!module) return kUnknownHandle;
    return callModule(&vision::FaceApi::FS_AddExtraModel, vision::kVisionNoModule, module.get(), model_kind,
                      model_path);
}

int vqe_effect_ai_face_detect_setparam(int64_t handle, int kind, float value) {
    const auto module = Lookup(kFace, handle, "vqe_effect_ai_face_detect_setparam");
    if (!module) return kUnknownHandle;
    if (kind != 1 && kind != 2) {
        VQE_LOGE("vqe_effect_ai_face_detect_setparam: unknown parameter kind %d", kind);
        return kBadParamKind;
    }
    return callModule(&vision::FaceApi::FS_SetParam, vision::kVisionNoModule, module.get(), kind, value);
}

int vqe_effect_ai_face_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width, int height,
                              int stride, int orientation, uint64_t flags, vqe_ai_face_info_st* faces) {
    static const char* const fn = "vqe_effect_ai_face_detect";
    const auto module = Lookup(kFace, handle, fn);
    if (!module) return kUnknownHandle;
    if (!PixelFormatOk(pixel_format, fn)) return kBadPixelFormat;
    if (!Present(faces, fn)) return kBadArgument;
    const int32_t rc = callModule(&vision::FaceApi::FS_DoPredict, vision::kVisionNoModule, module.get(), image,
                                  static_cast<int32_t>(pixel_format), width, height, stride, orientation, flags,
                                  faces);
    if (rc != 0) return rc;
    const int count = std::clamp(faces->face_count, 0, VQE_AI_MAX_FACE_NUM);
    for (int i = 0; i < count; ++i) {
        AIFaceInfoBase& face = faces->base_infos[i];
        const AIPoint& a = face.points_array[kEyePointA];
        const AIPoint& b = face.points_array[kEyePointB];
        face.eye_dist = std::hypot(a.x - b.x, a.y - b.y);
    }
    return 0;
}

int vqe_effect_ai_face_mask_detect(int64_t handle, int config, int mask_kind, vqe_ai_face_mask_result_st* masks) {
    static const char* const fn = "vqe_effect_ai_face_mask_detect";
    const auto module = Lookup(kFace, handle, fn);
    if (!module) return kUnknownHandle;
    using MaskFn = int32_t (*vision::FaceApi::*)(void*, uint64_t, vision::AIFaceMaskInfo*);
    MaskFn query = nullptr;
    switch (mask_kind) {
        case 1: query = &vision::FaceApi::FS_GetMouthMaskResult; break;
        case 2: query = &vision::FaceApi::FS_GetTeenMaskResult; break;
        case 3: query = &vision::FaceApi::FS_GetFaceMaskResult; break;
        default:
            VQE_LOGE("%s: unknown mask kind %d", fn, mask_kind);
            return kBadMaskKind;
    }
    if (!Present(masks, fn)) return kBadArgument;
    vision::AIFaceMaskInfo work{};
    const int32_t rc = callModule(query, vision::kVisionNoModule, module.get(), static_cast<uint64_t>(config), &work);
    if (rc != 0) return rc;
    const int count = std::clamp(work.face_count, 0, VQE_AI_MAX_FACE_NUM);
    for (int i = 0; i < count; ++i) {
        const vision::AIFaceMask& in = work.face_mask[i];
        if (in.mask_size <= 0 || !in.mask) continue;
        if (in.mask_size > kMaxMaskSize) {
            VQE_LOGE("%s: mask of face %d is %d wide, more than the record holds", fn, in.face_id, in.mask_size);
            continue;
        }
        vqe_ai_face_mask_st& out = masks->masks[i];
        // The module's mask is mask_size x mask_size bytes: read no further.
        const size_t bytes = static_cast<size_t>(in.mask_size) * static_cast<size_t>(in.mask_size);
        out.mask_size = in.mask_size;
        std::memcpy(out.mask, in.mask, bytes);
        std::memset(out.mask + bytes, 0, sizeof(out.mask) - bytes);
        if (in.warp_mat)
            std::memcpy(out.warp_mat, in.warp_mat, sizeof(out.warp_mat));
        else
            std::memset(out.warp_mat, 0, sizeof(out.warp_mat));
        out.face_id = in.face_id;
    }
    masks->count = count;
    return 0;
}

int vqe_effect_ai_face_detect_destroy(int64_t handle) {
    return Destroy(kFace, handle, "vqe_effect_ai_face_detect_destroy");
}

int vqe_effect_ai_face_attribute_create(uint64_t config, const char* model_path, int64_t* handle) {
    if (!Present(handle, "vqe_effect_ai_face_attribute_create")) return kBadArgument;
    void* module = nullptr;
    const int32_t rc = callModule(&vision::FaceAttrApi::FS_CreateAttrHandler, vision::kVisionNoModule, config,
                                  model_path ? model_path : "", &module);
    if (rc != 0 || !module) {
        VQE_LOGE("vqe_effect_ai_face_attribute_create: the attribute module refused (%d)", rc);
        // The module hands its handle out also when a later step fails.
        if (module) callModule(&vision::FaceAttrApi::FS_ReleaseAttrHandle, 0, module);
        return rc != 0 ? rc : vision::kVisionNoModule;
    }
    return Register(kAttr, module, &vision::FaceAttrApi::FS_ReleaseAttrHandle, handle);
}

int vqe_effect_ai_face_attribute_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width,
                                        int height, int stride, const AIFaceInfoBase* face, uint64_t flags,
                                        vqe_ai_face_attribute_info_st* attribute) {
    static const char* const fn = "vqe_effect_ai_face_attribute_detect";
    const auto module = Lookup(kAttr, handle, fn);
    if (!module) return kUnknownHandle;
    if (!PixelFormatOk(pixel_format, fn)) return kBadPixelFormat;
    if (!Present(attribute, fn)) return kBadArgument;
    vision::AIFaceAttrResult work{};
    const int32_t rc = callModule(&vision::FaceAttrApi::FS_DoAttrPredict, vision::kVisionNoModule, module.get(),
                                  image, static_cast<int32_t>(pixel_format), width, height, stride, face, flags,
                                  &work);
    if (rc != 0) return rc;
    CopyAttribute(work.attr_info[0], *attribute);
    return 0;
}

int vqe_effect_ai_face_attribute_detect_batch(int64_t handle, const uint8_t* image, unsigned pixel_format, int width,
                                              int height, int stride, const AIFaceInfoBase* faces, int face_count,
                                              uint64_t flags, vqe_ai_face_attribute_result_st* attributes) {
    static const char* const fn = "vqe_effect_ai_face_attribute_detect_batch";
    const auto module = Lookup(kAttr, handle, fn);
    if (!module) return kUnknownHandle;
    if (!PixelFormatOk(pixel_format, fn)) return kBadPixelFormat;
    if (!Present(attributes, fn)) return kBadArgument;
    vision::AIFaceAttrResult work{};
    const int32_t rc = callModule(&vision::FaceAttrApi::FS_DoAttrPredictBatch, vision::kVisionNoModule, module.get(),
                                  image, static_cast<int32_t>(pixel_format), width, height, stride, faces, face_count,
                                  flags, &work);
    if (rc != 0) return rc;
    const int count = std::clamp(work.face_count, 0, VQE_AI_MAX_FACE_NUM);
    attributes->face_count = count;
    for (int i = 0; i < count; ++i) CopyAttribute(work.attr_info[i], attributes->face_attr_info[i]);
    return 0;
}

int vqe_effect_ai_face_attribute_setparam(int64_t handle, int kind, float) {
    const auto module = Lookup(kAttr, handle, "vqe_effect_ai_face_attribute_setparam");
    if (!module) return kUnknownHandle;
    if (kind != 1 && kind != 2) {
        VQE_LOGE("vqe_effect_ai_face_attribute_setparam: unknown parameter kind %d", kind);
        return kBadParamKind;
    }
    return 0;
}

int vqe_effect_ai_face_attribute_destroy(int64_t handle) {
    return Destroy(kAttr, handle, "vqe_effect_ai_face_attribute_destroy");
}

int vqe_effect_ai_hand_detect_create(int64_t* handle) {
    if (!Present(handle, "vqe_effect_ai_hand_detect_create")) return kBadArgument;
    void* module = nullptr;
    const int32_t rc = callModule(&vision::HandApi::HS_CreateHandler, vision::kVisionNoModule, &module);
    if (rc != 0 || !module) {
        VQE_LOGE("vqe_effect_ai_hand_detect_create: the hand module refused (%d)", rc);
        if (module) callModule(&vision::HandApi::HS_ReleaseHandle, 0, module);
        return kHandRefused;
    }
    return Register(kHand, module, &vision::HandApi::HS_ReleaseHandle, handle);
}

int vqe_effect_ai_hand_detect_setmodel(int64_t handle, int model_kind, const char* model_path) {
    const auto module = Lookup(kHand, handle, "vqe_effect_ai_hand_detect_setmodel");
    if (!module) return kUnknownHandle;
    if (model_kind != 1 && model_kind != 2 && model_kind != 4 && model_kind != 8) {
        VQE_LOGE("vqe_effect_ai_hand_detect_setmodel: unknown model kind %d", model_kind);
        return kBadArgument;
    }
    return callModule(&vision::HandApi::HS_SetModel, vision::kVisionNoModule, module.get(),
                      static_cast<int64_t>(model_kind), model_path);
}

int vqe_effect_ai_hand_detect_setparam(int64_t handle, int kind, float value) {
    const auto module = Lookup(kHand, handle, "vqe_effect_ai_hand_detect_setparam");
    if (!module) return kUnknownHandle;
    return callModule(&vision::HandApi::HS_SetParam, vision::kVisionNoModule, module.get(), kind, value);
}

int vqe_effect_ai_hand_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width, int height,
                              int stride, int orientation, uint64_t flags, vqe_ai_hand_info_st* hands,
                              int* hand_count) {
    static const char* const fn = "vqe_effect_ai_hand_detect";
    const auto module = Lookup(kHand, handle, fn);
    if (!module) return kUnknownHandle;
    if (!PixelFormatOk(pixel_format, fn)) return kBadPixelFormat;
    if (!Present(hands, fn) || !Present(hand_count, fn)) return kBadArgument;
    vision::HSHandResult work{};
    const int32_t rc = callModule(&vision::HandApi::HS_DoPredict, vision::kVisionNoModule, module.get(), image,
                                  static_cast<int32_t>(pixel_format), width, height, stride, orientation,
                                  static_cast<int64_t>(flags), &work, 0);
    if (rc != 0) return rc;
    const int count = std::min({std::max(work.hand_count, 0), vision::HS_MAX_HAND_NUM, std::max(*hand_count, 0)});
    for (int i = 0; i < count; ++i)
        std::memcpy(static_cast<void*>(&hands[i]), &work.p_hands[i], sizeof(vqe_ai_hand_info_st));
    *hand_count = count;
    return 0;
}

int vqe_effect_ai_hand_detect_destroy(int64_t handle) {
    return Destroy(kHand, handle, "vqe_effect_ai_hand_detect_destroy");
}

int vqe_effect_ai_animoji_create(int64_t* handle) {
    if (!Present(handle, "vqe_effect_ai_animoji_create")) return kBadArgument;
    void* module = nullptr;
    const int32_t rc =
        callModule(&vision::AnimojiApi::AM_CreateHandler, vision::kVisionNoModule, nullptr, &module);
    if (rc != 0 || !module) {
        VQE_LOGE("vqe_effect_ai_animoji_create: the avatar-expression module refused (%d)", rc);
        if (module) callModule(&vision::AnimojiApi::AM_ReleaseHandle, 0, module);
        return rc != 0 ? rc : vision::kVisionNoModule;
    }
    return Register(kAnimoji, module, &vision::AnimojiApi::AM_ReleaseHandle, handle);
}

int vqe_effect_ai_animoji_set_model(int64_t handle, const char* model_path, int width, int height) {
    const auto module = Lookup(kAnimoji, handle, "vqe_effect_ai_animoji_set_model");
    if (!module) return kUnknownHandle;
    return callModule(&vision::AnimojiApi::AM_SetParamsFromSingleFile, vision::kVisionNoModule, module.get(),
                      model_path, width, height);
}

int vqe_effect_ai_animoji_set_escale(int64_t handle, int escale) {
    const auto module = Lookup(kAnimoji, handle, "vqe_effect_ai_animoji_set_escale");
    if (!module) return kUnknownHandle;
    vision::callModuleVoid(&vision::AnimojiApi::AM_SetEscale, module.get(), escale);
    return 0;
}

int vqe_effect_ai_animoji_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width, int height,
                                 int stride, int orientation, vqe_ai_animoji_info* info) {
    static const char* const fn = "vqe_effect_ai_animoji_detect";
    const auto module = Lookup(kAnimoji, handle, fn);
    if (!module) return kUnknownHandle;
    if (!PixelFormatOk(pixel_format, fn)) return kBadPixelFormat;
    if (!Present(info, fn)) return kBadArgument;
    return callModule(&vision::AnimojiApi::AM_FaceDetectAndDoPredit, vision::kVisionNoModule, module.get(), image,
                      static_cast<int32_t>(pixel_format), width, height, stride, orientation,
                      reinterpret_cast<vision::AMAnimojiInfo*>(info));
}

int vqe_effect_ai_animoji_detect_with_face(int64_t handle, const uint8_t* image, unsigned pixel_format, int width,
                                           int height, int stride, int orientation, int face_count,
                                           const int* face_ids, const float* face_points, vqe_ai_animoji_info* info) {
    static const char* const fn = "vqe_effect_ai_animoji_detect_with_face";
    const auto module = Lookup(kAnimoji, handle, fn);
    if (!module) return kUnknownHandle;
    if (!PixelFormatOk(pixel_format, fn)) return kBadPixelFormat;
    if (!Present(info, fn)) return kBadArgument;
    if (face_count < 0 || (face_count > 0 && (!face_ids || !face_points))) {
        VQE_LOGE("%s: %d faces without their ids or points", fn, face_count);
        return kBadArgument;
    }
    static_assert(kAnimojiFacePoints == 2 * VQE_AI_FACE_POINT_NUM, "106 points a face");
    return callModule(&vision::AnimojiApi::AM_FaceDetectAndDoPreditWOFD, vision::kVisionNoModule, module.get(), image,
                      static_cast<int32_t>(pixel_format), width, height, stride, orientation, face_count, face_ids,
                      face_points, reinterpret_cast<vision::AMAnimojiInfo*>(info));
}

int vqe_effect_ai_animoji_release(int64_t handle) {
    // Kept lenient: apps release in teardown paths that may run twice.
    DetectorHandleTable::instance().removeHandle(kAnimoji, handle);
    return 0;
}
