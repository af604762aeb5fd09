#pragma once
// The face points of the Tolvane deformation profile: from the 106 landmarks
// of one face and 22 organ values, the 311 vertices of the Tolvane mesh.
// It follows the standard generator step for step; it lowers the upper lids
// and lifts a short nose bridge before anything moves, has its own face
// shape tables (cheek and jaw bone by type, vFace), eye variants 2 to 4 with
// moveEye (weakened as the face pitches down), jumpEyebrow and temple, and
// scales the contour work by the face's yaw.  Ten brow anchors and the
// bridge point pin the region between brows and eyes.
//
// Positions are pixels of the detection image.  One generator serves every
// face of a filter, frame thread only; nothing is allocated per face.

#include <cstdint>
#include <vector>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"
#include "effect/Features/FaceDistortionV3/TolvaneLmfiveorgan.h"

namespace VQE {
namespace namespace_tolvane_new {

// Sign of the across-axis direction of this profile's face frame.
inline float tolvane_direc = 1.0f;

using LEYEType = int32_t;
using LCHEEKBONEType = int32_t;
using LJAWBONEType = int32_t;

class facepoints {
public:
    static constexpr int kLandmarks = 106;
    static constexpr int kVertexCount = 311;
    static constexpr int kRingPoints = 120;
    static constexpr int kEyePoints = 78;
    static constexpr int kNosePoints = 28;
    static constexpr int kMouthPoints = 61;
    static constexpr int kFarPoints = 13;
    static constexpr int kBrowAnchors = 10;
    static constexpr int kDefaultEyeType = 2;

    // First vertex of each group.
    static constexpr int kEyeFirst = 120;
    static constexpr int kNoseFirst = 198;
    static constexpr int kMouthFirst = 226;
    static constexpr int kFarFirst = 287;
    static constexpr int kAnchorFirst = 300;
    static constexpr int kBridgeVertex = 310;

    facepoints();

    // Copies the organ values and the three variants.  Eye types other than
    // 2, 3 and 4 are taken as 2 (logged once): the eye points would have no
    // position otherwise.
    void setOrganParameter(const Lmfiveorgan_st& organs, LEYEType eyeType, LCHEEKBONEType cheekBoneType,
                           LJAWBONEType jawBoneType);

    // Writes the 311 vertices of one face.  `count` control points (a
    // negative count is 0); yaw and pitch in degrees; width and height of
    // the detection image.
    void computeMeshVertex_SDK(const Point2f_* points, const RepresentInfo* controlPoints, int count, float yaw,
                               BasicMeshVertex* vertices, int width, int height, float pitch);

    // False only for a value below -30 on a frame turned by 180 degrees.
    bool Dodeformation(float value, int32_t eOrient_) const;

    // The 78 eye points of a 106-point array: the standard 68, the eight
    // brow points and two points beyond the brows' outer ends.
    static void eyePoints(const Point2f_* a, Point2f_* out);

    const Lmfiveorgan_st& organs() const { return m_organs; }
    LEYEType eyeType() const { return m_eyeType; }
    LCHEEKBONEType cheekBoneType() const { return m_cheekBoneType; }
    LJAWBONEType jawBoneType() const { return m_jawBoneType; }

    // The vertices that no triangle of the profile's mesh uses: the points
    // beyond the brow ends, two nose points and the anchors of the inner
    // brow ends.
    static const std::vector<int>& unusedVertices();

private:
    void prepare(const Point2f_* p);
    void faceShape(const RepresentInfo* controlPoints, int count, float yaw);
    void eyes(float pitch, Point2f_* eyeS, Point2f_* eyeT);
    void mouth(Point2f_* mouthS, Point2f_* mouthT);
    void faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing, Point2f_* far);

    Lmfiveorgan_st m_organs;
    LEYEType m_eyeType = 0;
    LCHEEKBONEType m_cheekBoneType = 0;
    LJAWBONEType m_jawBoneType = 0;
    Point2f_ m_source[kLandmarks];
    Point2f_ m_target[kLandmarks];
};

// The eye opening: distance(c, d) / distance(a, b).
float computeEyeOpenDegree(Point2f_ a, Point2f_ b, Point2f_ c, Point2f_ d);

}  // namespace namespace_tolvane_new
}  // namespace VQE
