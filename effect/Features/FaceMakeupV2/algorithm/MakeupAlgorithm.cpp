#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

float dist(const VRC::Vec2& a, const VRC::Vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::vector<VRC::Vec2> MakeupAlgorithm::cvtMouth106to240(const VRC::Vec2* lm) {
    return MakeupV2::cvtMouth106to240(std::vector<VRC::Vec2>(lm, lm + 106));
}

namespace {
VRC::Vec2 toVec2(const AIPoint& p) { return VRC::Vec2(p.x, p.y); }
}  // namespace

void MakeupAlgorithm::buildFacePoint248(const AIFaceInfoBase* face, const AIFaceInfoExtra* extra,
                                        std::vector<VRC::Vec2>& out) {
    out.assign(kFacePoints, VRC::Vec2());
    if (!face) return;
    VRC::Vec2 landmarks[106];
    for (int i = 0; i < 106; ++i) landmarks[i] = VRC::Vec2(face->points_array[i].x, face->points_array[i].y);
    const VRC::Vec2* lm = landmarks;
    for (int i = 0; i < 106; ++i) out[static_cast<size_t>(i)] = lm[i];
    const VRC::Vec2 c = lm[46];
    for (int i = 0; i < 8; ++i) {
        const float s = i < 7 ? 2.0f : 3.0f;
        const VRC::Vec2& p = lm[LustrinEngine::EffectMakeupV2::EXTENDPOINTINDEXES[static_cast<size_t>(i)]];
        out[static_cast<size_t>(106 + i)] = VRC::Vec2(c.x + s * (p.x - c.x), c.y + s * (p.y - c.y));
    }
    if (!extra) return;
    size_t next = 114;
    if (extra->eyebrow_count > 0) {
        for (int i = 0; i < 13; ++i) out[next + static_cast<size_t>(i)] = toVec2(extra->eyebrow_left[i]);
        for (int i = 0; i < 13; ++i) out[next + 13 + static_cast<size_t>(i)] = toVec2(extra->eyebrow_right[i]);
        next += 26;
    }
    if (extra->eye_count > 0) {
        for (int i = 0; i < 22; ++i) out[next + static_cast<size_t>(i)] = toVec2(extra->eye_left[LustrinEngine::EffectMakeupV2::Pomelcv2stEyeMap[static_cast<size_t>(i)]]);
        for (int i = 0; i < 22; ++i) out[next + 22 + static_cast<size_t>(i)] = toVec2(extra->eye_right[LustrinEngine::EffectMakeupV2::Pomelcv2stEyeMap[static_cast<size_t>(i)]]);
        next += 44;
    }
    // Always in the alternative lip order: the one set of mouth triangles
    // joins the same points whether or not the detector delivered lips.
    const std::vector<VRC::Vec2> lips = cvtMouth106to240(lm);
    for (size_t i = 0; i < 64 && next + i < out.size(); ++i)
        out[next + i] = lips[static_cast<size_t>(LustrinEngine::EffectMakeupV2::Pomelcv2stLipsMap[i])];
}

bool MakeupAlgorithm::isMouthOpen(const std::vector<VRC::Vec2>& points) {
    if (points.size() < 248) return false;
    const VRC::Vec2& a = points[209];
    const VRC::Vec2& b = points[225];
    const VRC::Vec2& c = points[192];
    const VRC::Vec2& d = points[240];
    const float ab = dist(a, b);
    return ab > (2.0f / 3.0f) * dist(b, d) || ab > 0.75f * dist(a, c);
}

bool MakeupAlgorithm::getFace248UV(std::vector<float>& out) {
    const std::vector<float>& uv = LustrinEngine::EffectMakeupV2::PomelMeshUV;
    if (out.size() < uv.size()) {
        VQE_LOG(6, "MakeupAlgorithm::getFace248UV: room for %d of %d coordinates", static_cast<int>(out.size()),
                static_cast<int>(uv.size()));
        return false;
    }
    std::copy(uv.begin(), uv.end(), out.begin());
    return true;
}

bool MakeupAlgorithm::getFaceIndex(const std::vector<VRC::Vec2>& points, std::vector<uint16_t>& out) {
    out.clear();
    if (points.size() < kFacePoints) {
        VQE_LOG(6, "MakeupAlgorithm::getFaceIndex: %d points, 248 needed", static_cast<int>(points.size()));
        return false;
    }
    out = isMouthOpen(points) ? LustrinEngine::EffectMakeupV2::Pomel_MouthOpenIndices
                              : LustrinEngine::EffectMakeupV2::Pomel_MouthCloseIndices;
    return true;
}

}  // namespace VQE
