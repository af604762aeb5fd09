#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"

#include <algorithm>
#include <cstring>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace EM = LustrinEngine::EffectMakeupV2;

namespace {

const char* const kPartNames[MAKEUP_PART_COUNT] = {
    "",           "lips_seg",    "mask",          "mask240",
    "lips_keypoint", "teeth",    "brow",          "points",
    "eye_part",   "pupil",       "mouth_part",    "lips_v2",
    "lips_v3",    "lips_v4",     "skin_tone",     "brow_liquify",
    "jiemao_v1",  "jiemao_v2",   "eye_detail",    "eye_detail_pomel",
    "makeup_blend", "lips_keypoint_pomel", "lips_keypoint_pomel_seg", "mask_pomelv2",
    "eye_part_pomel", "jiemao_pomel", "brow_pomel", "pupil_pomel"};

VRC::Vec2 toVec2(const AIPoint& p) { return VRC::Vec2(p.x, p.y); }

// The largest mouth mask a record can hold: 256 x 256 bytes.
constexpr int kMaxMouthMaskSide = 256;

}  // namespace

MakeupPartType makeupPartTypeOf(const std::string& name) {
    for (int i = 1; i < MAKEUP_PART_COUNT; ++i)
        if (name == kPartNames[i]) return static_cast<MakeupPartType>(i);
    return MAKEUP_PART_NONE;
}

// Function-local statics: one empty vector per operation, shared by all
// models and created on first use.
const FaceBaseV2Param::Points* FaceBaseV2Param::getDenseEyePartVertex() {
    static const Points empty;
    return &empty;
}

const FaceBaseV2Param::Indices* FaceBaseV2Param::getDenseEyePartTriangle() {
    static const Indices empty;
    return &empty;
}

const FaceBaseV2Param::Points* FaceBaseV2Param::getUVDataByType(int) {
    static const Points empty;
    return &empty;
}

const FaceBaseV2Param::Points* FaceBaseV2Param::getVertexDataByType(int) {
    static const Points empty;
    return &empty;
}

const FaceBaseV2Param::Indices* FaceBaseV2Param::getIndexDataByType(int) {
    static const Indices empty;
    return &empty;
}

void FaceBaseV2Param::addForeheadPoints(const AIFaceInfoBase*) {}
void FaceBaseV2Param::addBorderPoints(const AIFaceInfoBase*) {}
void FaceBaseV2Param::calEyePartPoints(const AIFaceInfoBase*) {}
void FaceBaseV2Param::calMouthPartPoints(const AIFaceInfoBase*) {}
void FaceBaseV2Param::calPupilPoints(const AIFaceInfoBase*) {}
void FaceBaseV2Param::calBrowPartPoints(const AIFaceInfoBase*) {}

void FaceBaseV2Param::enablePart(const std::string& name) {
    const MakeupPartType type = makeupPartTypeOf(name);
    if (type != MAKEUP_PART_NONE) m_enabledParts[type] = true;
}

void FaceBaseV2Param::enablePart(const bool* flags, int n) {
    if (!flags || n <= 0) return;
    std::copy(flags, flags + std::min(n, static_cast<int>(MAKEUP_PART_COUNT)), m_enabledParts);
}

bool FaceBaseV2Param::anyEnabled(std::initializer_list<MakeupPartType> parts) const {
    for (MakeupPartType p : parts)
        if (m_enabledParts[p]) return true;
    return false;
}

void FaceBaseV2Param::convertFaceExtra(int sdkType, const AIFaceInfoExtra* in, MakeupV2::face_extra_info* out) {
    if (!out) return;
    if (!in) {
        out->eye_state = out->brow_state = out->lips_state = out->iris_state = -1;
        return;
    }
    // The 240-point profile takes the contours in the detector's order; the
    // others in the order their standard faces were laid out in.
    const std::vector<int>& eyeMap = sdkType == 2 ? EM::cv2cvEyeMap : EM::cv2stEyeMap;
    const std::vector<int>& lipsMap = sdkType == 2 ? EM::cv2cvLipsMap : EM::cv2stLipsMap;
    using X = MakeupV2::face_extra_info;
    if (in->eye_count == 2) {
        const int n = std::clamp(out->eye_count, 0, X::kEyePoints);
        for (int i = 0; i < n; ++i) {
            out->eye_left[i] = toVec2(in->eye_left[eyeMap[static_cast<size_t>(i)]]);
            out->eye_right[i] = toVec2(in->eye_right[eyeMap[static_cast<size_t>(i)]]);
        }
        out->eye_state = 2;
    } else {
        out->eye_state = -1;
    }
    if (in->lips_count == 1) {
        const int n = std::clamp(out->lips_count, 0, X::kLipPoints);
        for (int i = 0; i < n; ++i) out->lips[i] = toVec2(in->lips[lipsMap[static_cast<size_t>(i)]]);
        out->lips_state = 1;
    } else {
        out->lips_state = -1;
    }
    if (in->iris_count == 2) {
        const int n = std::clamp(out->iris_count, 0, X::kIrisPoints);
        for (int i = 0; i < n; ++i) {
            out->iris_left[i] = toVec2(in->left_iris[i]);
            out->iris_right[i] = toVec2(in->right_iris[i]);
        }
        out->iris_state = 2;
    } else {
        out->iris_state = -1;
    }
    if (in->eyebrow_count == 2) {
        const int n = std::clamp(out->brow_count, 0, X::kBrowPoints);
        for (int i = 0; i < n; ++i) {
            out->brow_left[i] = toVec2(in->eyebrow_left[i]);
            out->brow_right[i] = toVec2(in->eyebrow_right[i]);
        }
        out->brow_state = 2;
    } else {
        out->brow_state = -1;
    }
}

void FaceBaseV2Param::convertMouthExtra(int, const algorithm_face_mask_entry_st* mask,
                                        MakeupV2::face_extra_info* out) {
    if (!out) return;
    const int size = mask ? mask->face_mask_size : 0;
    // Size 0 is a detector without mouth masks; only other sizes are faults.
    if (mask && (size < 0 || size > kMaxMouthMaskSide)) {
        // A side the record cannot hold would make readers run past its bytes.
        VQE_LOG(6, "FaceBaseV2Param::convertMouthExtra: mouth mask size %d outside 1..%d", size, kMaxMouthMaskSide);
    }
    if (!mask || size <= 0 || size > kMaxMouthMaskSide) {
        out->mouth_mask = nullptr;
        out->mouth_mask_height = out->mouth_mask_width = 0;
        out->has_mouth_mask = 0;
        std::fill(out->mouth_warp_mat, out->mouth_warp_mat + 6, 0.0);
        return;
    }
    out->mouth_mask = mask->mask;
    out->mouth_mask_height = out->mouth_mask_width = size;
    out->has_mouth_mask = 1;
    for (int i = 0; i < 6; ++i) out->mouth_warp_mat[i] = static_cast<double>(mask->warp_mat[i]);
}

bool FaceBaseV2Param::MouthHistory::decide(float gap, float upper, float lower) {
    gaps.push_back(gap);
    uppers.push_back(upper);
    lowers.push_back(lower);
    if (gaps.size() <= 10) return gap > 0.75f * upper || gap > (2.0f / 3.0f) * lower;
    gaps.erase(gaps.begin());
    uppers.erase(uppers.begin());
    lowers.erase(lowers.begin());
    const size_t n = gaps.size();
    float weighted = 0.0f, up = 0.0f, low = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        weighted += gaps[i] * static_cast<float>(i);
        up += uppers[i];
        low += lowers[i];
    }
    weighted /= static_cast<float>(n * (n - 1) / 2);
    up /= static_cast<float>(n);
    low /= static_cast<float>(n);
    return weighted > 0.75f * up || weighted > (2.0f / 3.0f) * low;
}

bool FaceBaseV2Param::storeLiveUpdate(const AIFaceInfoBase* face, int width, int height, int detectWidth,
                                      int detectHeight, MakeupV2::face_extra_info* extra) {
    m_width = width;
    m_height = height;
    m_detectWidth = detectWidth;
    m_detectHeight = detectHeight;
    m_face = face;
    m_faceExtra = extra;
    const bool changed = face->id != m_faceId;
    m_faceId = face->id;
    return changed;
}

FaceBaseV2Param::Points FaceBaseV2Param::landmarksOf(const AIFaceInfoBase* face) {
    Points out;
    landmarksInto(face, out);
    return out;
}

void FaceBaseV2Param::landmarksInto(const AIFaceInfoBase* face, Points& out) {
    out.resize(106);
    for (size_t i = 0; i < 106; ++i) out[i] = toVec2(face->points_array[i]);
}

FaceBaseV2Param::Points FaceBaseV2Param::pointsOf(const float* xy, size_t n) {
    Points out(n);
    for (size_t i = 0; i < n; ++i) out[i] = VRC::Vec2(xy[2 * i], xy[2 * i + 1]);
    return out;
}

float FaceBaseV2Param::pupilOpacity(float degree) {
    if (degree >= 0.15f) return 1.0f;
    return std::clamp(10.0f * degree - 0.5f, 0.0f, 1.0f);
}

void FaceBaseV2Param::addPupilFeather(std::vector<Vec3>& pupil, int pointsPerEye, float feather) {
    for (int eye = 0; eye < 2; ++eye) {
        const size_t o = static_cast<size_t>(eye * pointsPerEye);
        if (pupil.size() < o + 39) return;
        const Vec3 c = pupil[o];
        for (size_t k = 0; k < 19; ++k) {
            const Vec3 p = pupil[o + 1 + k];
            pupil[o + 20 + k] = Vec3(p.x + feather * (c.x - p.x), p.y + feather * (c.y - p.y), 0.0f);
        }
    }
}

}  // namespace VQE
