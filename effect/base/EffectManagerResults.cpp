// The effect manager's detection-result getters: each asks the algorithm
// side for the record of one requirement bit and copies its public part into
// the caller's record.  Every getter holds m_processMutex for the whole copy,
// so it never sees the algorithm pass (which takes the same mutex) half-way.
// Copies are bounded by the capacity of the caller's record, and the count
// written is the number of entries copied.

#include <algorithm>
#include <bitset>
#include <cstring>
#include <mutex>

#include "effect/api/vqe_effect_result_types.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectManagerExtras.h"
#include "effect/base/TarselResultMemory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneRecognition.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTarsel.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// Requirement bits of the result kinds.
enum ResultBit : int {
    kBitFace = 0,
    kBitPortraitMatting = 1,
    kBitHairColor = 2,
    kBitCatFace = 7,
    kBitFaceFitting = 9,
    kBitHand = 10,
    kBitSkeleton = 11,
    kBitExpression = 12,
    kBitSkySeg = 14,
    kBitTarsel = 16,
    kBitMug = 21,
    kBitBling = 22,
    kBitHeadSeg = 35,
    kBitAvatarDrive = 44,
    kBitFaceAttrs = 49,
    kBitSceneRecognition = 58,
    kBitYorn = 92,
};

// Codes of the getters.
constexpr int kNoFace = -12;
constexpr int kNoCatFace = -13;
constexpr int kNoHandOrBody = -14;
constexpr int kNoHandRoi = -123;
constexpr int kNullArgument = -47;

template <class Out>
Out* as(vqe_base_effect_info_st* out) {
    return reinterpret_cast<Out*>(out);
}

// The caller's record of the face attributes: the count first, then the faces.
struct FaceAttrsOutput {
    int32_t face_count;
    algorithm_face_attrs_entry_st faces[algorithm_result_face_attrs_st::kMaxFaces];
};

// The public records mirror the engine's entries byte for byte.
static_assert(sizeof(HandInfo) == sizeof(vqe_ai_hand_info_st), "hand public part");
static_assert(sizeof(algorithm_result_hand_entry_st) == sizeof(vqe_hand_detect_entry_st), "hand entry stride");
static_assert(sizeof(SkeletonBody) == sizeof(vqe_skeleton_info_st), "skeleton body");
static_assert(sizeof(vqe_cat_face_st) == sizeof(vqe_ai_cat_face_info_st), "cat face entry");
static_assert(sizeof(vqe_face_expression_entry_st) == sizeof(vqe_ai_face_attribute_info_st), "attribute entry");
static_assert(sizeof(AvatarDriveEntry) == sizeof(vqe_avatar_drive_info_st), "avatar entry");
static_assert(sizeof(BlingCornerPoint) == sizeof(vqe_bling_corner_st), "bling corner");
static_assert(sizeof(algorithm_head_seg_entry_st) == sizeof(vqe_head_seg_info_st), "head mask entry");
static_assert(sizeof(face_fitting_mesh_info_st) == sizeof(vqe_face_fitting_mesh_info_st), "face mesh entry");
static_assert(sizeof(SceneRecognitionClass) == sizeof(vqe_scene_class_st), "scene class entry");
static_assert(sizeof(MugRect) == sizeof(vqe_mug_rect_st) && sizeof(MugPoint) == sizeof(vqe_mug_point_st), "mug parts");

// Entries to copy of a list holding `count`, into room for `capacity`.
int bounded(int32_t count, int capacity) { return std::max(0, std::min<int>(count, capacity)); }

// Portrait matting and the sky mask share one record kind.  The caller's
// record holds fewer mask bytes than ours: the copy stops at its capacity.
int copyMatting(algorithm_internal_result_st* result, vqe_base_effect_info_st* out) {
    auto* matting = dynamic_cast<algorithm_result_matting_st*>(result);
    if (!matting) return kEffectFail;
    auto* record = as<vqe_matting_detect_result_st>(out);
    constexpr size_t kBytes = std::min(sizeof(record->mask), sizeof(matting->mask));
    std::memcpy(record->mask, matting->mask, kBytes);
    record->width = matting->mask_width;
    record->height = matting->mask_height;
    record->sky_valid = matting->sky_valid;
    return 0;
}

}  // namespace

algorithm_internal_result_st* EffectManager::resultOfBit(int bit) const {
    if (!m_algorithmSystem || bit < 0 || bit >= 128) return nullptr;
    std::bitset<128> bits;
    bits.set(static_cast<size_t>(bit));
    return m_algorithmSystem->getAlgorithmResult(bits);
}

bool EffectManager::resultsReady(bool needRenderManager) const {
    return m_algorithmSystem && (!needRenderManager || m_renderManager);
}

int EffectManager::getFaceDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(true)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* faces = dynamic_cast<algorithm_result_face_st*>(resultOfBit(kBitFace));
    if (!faces) return kNoFace;
    std::memcpy(static_cast<void*>(out), &faces->face_info, sizeof(vqe_ai_face_info_st));
    return 0;
}

int EffectManager::copyFaceMask(vqe_base_effect_info_st* out, int which) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(true)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* faces = dynamic_cast<algorithm_result_face_st*>(resultOfBit(kBitFace));
    if (!faces) return kNoFace;
    const algorithm_result_face_mask_list_st* masks = which == 0   ? faces->mouth_mask.get()
                                                      : which == 1 ? faces->teeth_mask.get()
                                                                   : static_cast<algorithm_result_face_mask_list_st*>(
                                                                         faces->face_mask.get());
    if (!masks) return kNoFace;
    // The list's own copy takes the header, every face's mask and the count,
    // growing the caller's list as needed.  No faces: nothing is copied.
    if (masks->count > 0) as<algorithm_result_face_mask_list_st>(out)->copyFrom(*masks);
    return 0;
}

int EffectManager::getFaceMouthSegResult(vqe_base_effect_info_st* out) { return copyFaceMask(out, 0); }
int EffectManager::getFaceTeethSegResult(vqe_base_effect_info_st* out) { return copyFaceMask(out, 1); }
int EffectManager::getFaceRestSegResult(vqe_base_effect_info_st* out) { return copyFaceMask(out, 2); }

int EffectManager::getMicrophoneAttentionResult(vqe_base_effect_info_st*) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    // This engine has no microphone-attention detector.
    return resultsReady(true) ? kEffectFail : kEffectNotInitialised;
}

int EffectManager::getHandDetectRoiResult(vqe_base_effect_info_st*) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    // The hand-region result is not provided.
    return resultsReady(true) ? kNoHandRoi : kEffectNotInitialised;
}

int EffectManager::getHandDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(true)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* hands = dynamic_cast<algorithm_result_hand_st*>(resultOfBit(kBitHand));
    if (!hands) return kNoHandOrBody;
    auto* record = as<vqe_hand_detect_result_st>(out);
    // Only each entry's public part: the segment fields stay the caller's.
    const int n = bounded(hands->hand_count, VQE_HAND_MAX_NUM);
    for (int i = 0; i < n; ++i) std::memcpy(&record->hands[i].info, &hands->hands[i].info, sizeof(vqe_ai_hand_info_st));
    record->hand_count = n;
    return 0;
}

int EffectManager::getSkeletonDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(true)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* bodies = dynamic_cast<algorithm_result_skeleton_st*>(resultOfBit(kBitSkeleton));
    if (!bodies) return kNoHandOrBody;
    auto* record = as<vqe_skeleton_detect_result_st>(out);
    const int n = bounded(bodies->body_count, std::min(VQE_SKELETON_MAX_NUM, algorithm_result_skeleton_st::kMaxBodies));
    record->body_count = n;
    for (int i = 0; i < n; ++i) std::memcpy(&record->bodies[i], &bodies->bodies[i], sizeof(vqe_skeleton_info_st));
    return 0;
}

int EffectManager::getCatFaceDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(true)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* cats = dynamic_cast<algorithm_result_cat_face_st*>(resultOfBit(kBitCatFace));
    if (!cats) return kNoCatFace;
    auto* record = as<vqe_cat_face_detect_result_st>(out);
    const int n = bounded(cats->face_count, std::min(VQE_CAT_FACE_MAX_NUM, algorithm_result_cat_face_st::kMaxFaces));
    for (int i = 0; i < n; ++i) std::memcpy(&record->faces[i], &cats->faces[i], sizeof(vqe_ai_cat_face_info_st));
    record->face_count = n;
    return 0;
}

int EffectManager::getExpressionResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    // Only the framework's own algorithm system serves expressions here.
    if (!dynamic_cast<AlgorithmSystem*>(m_algorithmSystem.get())) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* record = as<vqe_ai_face_attribute_result_st>(out);
    record->face_count = 0;
    auto* expressions = dynamic_cast<vqe_face_expression_st*>(resultOfBit(kBitExpression));
    if (!expressions) return kNoFace;
    const int n = bounded(expressions->face_count, std::min(VQE_AI_MAX_FACE_NUM, vqe_face_expression_st::kMaxFaces));
    for (int i = 0; i < n; ++i) {
        std::memcpy(&record->face_attr_info[i], &expressions->faces[i], sizeof(vqe_ai_face_attribute_info_st));
    }
    record->face_count = n;
    return 0;
}

int EffectManager::getFaceAttrsResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!dynamic_cast<AlgorithmSystem*>(m_algorithmSystem.get())) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* record = as<FaceAttrsOutput>(out);
    record->face_count = 0;
    auto* attrs = dynamic_cast<algorithm_result_face_attrs_st*>(resultOfBit(kBitFaceAttrs));
    if (!attrs) return kNoFace;
    const int n = bounded(attrs->face_count, algorithm_result_face_attrs_st::kMaxFaces);
    record->face_count = n;
    for (int i = 0; i < n; ++i) std::memcpy(&record->faces[i], &attrs->faces[i], sizeof(algorithm_face_attrs_entry_st));
    return 0;
}

int EffectManager::getTarselDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* codes = dynamic_cast<algorithm_result_tarsel_st*>(resultOfBit(kBitTarsel));
    if (!codes) return kEffectFail;
    // The scanner fills the record on its own thread.
    std::lock_guard<std::mutex> codesLock(codes->mutex);
    if (!fillTarselResult(*codes, *as<vqe_tarsel_detect_result_st>(out))) {
        VQE_LOG(6, "EffectManager::getTarselDetectResult out of memory for %d codes",
                static_cast<int>(codes->codes.size()));
        return kEffectFail;
    }
    return 0;
}

int EffectManager::getSceneRecognitionDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* scenes = dynamic_cast<algorithm_result_scene_recognition_st*>(resultOfBit(kBitSceneRecognition));
    if (!scenes) return kEffectFail;
    auto* record = as<vqe_scene_recognition_result_st>(out);
    static_assert(VQE_SCENE_CLASS_NUM == algorithm_result_scene_recognition_st::kClasses, "scene classes");
    for (int i = 0; i < VQE_SCENE_CLASS_NUM; ++i) {
        record->classes[i].prob = scenes->classes[i].prob;
        record->classes[i].satisfied = scenes->classes[i].satisfied;
    }
    record->result_index = scenes->result_index;
    return 0;
}

int EffectManager::getAvatarDriveResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNotInitialised;
    if (!out) return kNullArgument;
    auto* avatar = dynamic_cast<algorithm_result_avatar_drive_st*>(resultOfBit(kBitAvatarDrive));
    if (!avatar || avatar->count <= 0) return kEffectFail;
    auto* record = as<vqe_avatar_drive_result_st>(out);
    std::memcpy(record->entries, avatar->entries, sizeof(record->entries));
    record->timestamp = avatar->timestamp;
    record->width = avatar->width;
    record->height = avatar->height;
    record->stride = avatar->stride;
    record->count = std::min(avatar->count, algorithm_result_avatar_drive_st::kMaxEntries);
    return 0;
}

int EffectManager::getBlingDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    auto* bling = dynamic_cast<algorithm_result_bling_st*>(resultOfBit(kBitBling));
    if (!bling) return kEffectFail;
    auto* record = as<vqe_bling_detect_result_st>(out);
    std::memcpy(record->corners, bling->corners, sizeof(record->corners));
    record->corners_count = bounded(bling->corners_count, algorithm_result_bling_st::kMaxCorners);
    return 0;
}

// The Yorn point detector publishes no record in this build: a ready
// instance answers "no result".
int EffectManager::getYornDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    (void)out;
    return kEffectFail;
}

int EffectManager::getPortraitMattingDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    return copyMatting(resultOfBit(kBitPortraitMatting), out);
}

int EffectManager::getSkySegDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    return copyMatting(resultOfBit(kBitSkySeg), out);
}

int EffectManager::getMugDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    auto* mugs = dynamic_cast<algorithm_result_mug_st*>(resultOfBit(kBitMug));
    if (!mugs) return kEffectFail;
    auto* record = as<vqe_mug_detect_result_st>(out);
    static_assert(VQE_MUG_MAX_NUM == algorithm_result_mug_st::kMaxMugs, "mug slots");
    static_assert(sizeof(record->rects) == sizeof(mugs->mug_rects) && sizeof(record->points) == sizeof(mugs->mug_points),
                  "mug blocks");
    std::memcpy(record->rects, mugs->mug_rects, sizeof(record->rects));
    std::memcpy(record->points, mugs->mug_points, sizeof(record->points));
    std::memcpy(record->probs, mugs->mug_probs, sizeof(record->probs));
    std::memcpy(record->ids, mugs->mug_ids, sizeof(record->ids));
    record->count = bounded(mugs->mug_count, VQE_MUG_MAX_NUM);
    return 0;
}

int EffectManager::getHairColorDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    auto* hair = dynamic_cast<algorithm_result_hair_color_st*>(resultOfBit(kBitHairColor));
    if (!hair) return kEffectFail;
    auto* record = as<vqe_hair_color_detect_result_st>(out);
    record->reserved = hair->reserved;
    std::memcpy(record->mask, hair->mask, sizeof(record->mask));
    record->rotate_type = hair->rotateType;
    record->reflection = hair->reflection;
    record->rect[0] = hair->rect.left;
    record->rect[1] = hair->rect.top;
    record->rect[2] = hair->rect.right;
    record->rect[3] = hair->rect.bottom;
    record->width = hair->width;
    record->height = hair->height;
    return 0;
}

int EffectManager::getFaceFittingDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    auto* meshes = dynamic_cast<algorithm_result_face_mesh_st*>(resultOfBit(kBitFaceFitting));
    if (!meshes) return kEffectFail;
    // No copy: the meshes live in the result until the next processed frame.
    auto* record = as<vqe_face_fitting_detect_result_st>(out);
    record->mesh_info = reinterpret_cast<const vqe_face_fitting_mesh_info_st*>(meshes->face_mesh_info);
    record->mesh_count = bounded(meshes->face_mesh_info_count, algorithm_result_face_mesh_st::kMaxFaces);
    record->view_width = meshes->view_width;
    record->view_height = meshes->view_height;
    return 0;
}

int EffectManager::getHeadSegDetectResult(vqe_base_effect_info_st* out) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!resultsReady(false)) return kEffectNoFrameResult;
    if (!out) return kEffectFail;
    auto* heads = dynamic_cast<algorithm_result_head_seg_st*>(resultOfBit(kBitHeadSeg));
    if (!heads) return kEffectFail;
    auto* record = as<vqe_head_seg_detect_result_st>(out);
    const int n = bounded(heads->head_count, algorithm_result_head_seg_st::kMaxHeads);
    record->head_count = n;
    for (int i = 0; i < n; ++i) std::memcpy(&record->heads[i], &heads->heads[i], sizeof(vqe_head_seg_info_st));
    return 0;
}

algorithm_internal_result_st* EffectManager::getAlgorithmResult(uint64_t mask) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return nullptr;
    return m_algorithmSystem->getAlgorithmResult(std::bitset<128>(mask));
}

const VRC::CBundle& EffectManager::sideBundle() const { return m_extras->sideBundle; }

}  // namespace VQE
