#pragma once
// The 248-point face layout shared by the makeup parts and published per face
// in the instance's frame bundle: 106 landmarks, eight points around the
// face, then (when the detector delivered extra contours) eyebrows, eyes and
// lips.  Its texture coordinates and triangle lists are the face makeup's
// built-in tables.

#include <cstdint>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MlsCache2.h"
#include "render_core/core/Vec2.h"

struct AIFaceInfoBase;
struct AIFaceInfoExtra;

namespace VQE {

class FaceParamV2CV240;

class MakeupAlgorithm {
public:
    static constexpr int kFacePoints = 248;

    // Moving-least-squares affine warp of V[first..last] from the source
    // anchors P onto the target anchors Q, anchor j weighted by W[j].  The
    // first call builds the per-point cache (P, W and V come from the fixed
    // standard face); every call recomputes the weighted target sums.
    void initMlsCache2(const std::vector<VRC::Vec2>& P, const std::vector<VRC::Vec2>& Q,
                       const std::vector<float>& W, const std::vector<VRC::Vec2>& V, int first, int last);
    // out[index] = the warp of V[index]; out must hold index + 1 points.
    void MlsAffineWithCache2(const std::vector<VRC::Vec2>& P, const std::vector<VRC::Vec2>& Q,
                             const std::vector<VRC::Vec2>& V, std::vector<VRC::Vec2>& out, int index) const;
    // The same warp for one point with unit anchor weights and no cache.
    static VRC::Vec2 runMLSAffineOne(const std::vector<VRC::Vec2>& P, const std::vector<VRC::Vec2>& Q,
                                     const VRC::Vec2& point);
    // Carries the standard face's interpolated whole-face points 191-203
    // and 232-294 onto the live face: the warp from the standard face's MLS
    // anchors to the face's own replaces those points of the face.  Both
    // models must have been updated; nothing happens with a null model.
    void runMlsAffine(FaceParamV2CV240* face, FaceParamV2CV240* standard);
    // The teeth highlight needs no model of its own.
    void useLipHighlightTeethModel() {}
    const MlsCache2& mlsCache() const { return m_cache; }

    // The 248 points of one face; without an extra record only 0 to 113 are
    // filled and the others stay (0, 0).
    static void buildFacePoint248(const AIFaceInfoBase* face, const AIFaceInfoExtra* extra,
                                  std::vector<VRC::Vec2>& out);
    // The 64 lip points from the 106 landmarks (chordal Catmull-Rom through
    // the outer and inner lip landmarks).
    static std::vector<VRC::Vec2> cvtMouth106to240(const VRC::Vec2* landmarks106);
    // Copies the 496 texture coordinates into out, which must already hold
    // 496 elements; false (out untouched) with a shorter out.
    static bool getFace248UV(std::vector<float>& out);
    // The triangle indices of the mesh with the mouth open or closed as the
    // points show it; false (out emptied) with fewer than 248 points.
    static bool getFaceIndex(const std::vector<VRC::Vec2>& points, std::vector<uint16_t>& out);
    static bool isMouthOpen(const std::vector<VRC::Vec2>& points);

private:
    int32_t m_reserved0 = 0;
    MlsCache2 m_cache;
    int32_t m_reserved1 = 0;
};


}  // namespace VQE
