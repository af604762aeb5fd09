#pragma once
// The dense face points of the standard deformation profile: from the 106
// landmarks of one face, the 290 vertices of the mesh the V3 reshape filter
// draws: three face rings of 120 points, 68 eye, 28 nose and 61 mouth points
// and 13 far points beyond the frame.  Every vertex carries where the frame
// is sampled (the undeformed point) and where it is drawn (after the organ
// operations); with every organ value 0 the two are equal.
//
// Positions are pixels of the detection image.  The face frame is
// u = (P77 - P74) / 4 and n = direc (u.y, -u.x), so every offset scales and
// turns with the face.  One generator serves every face of a filter, frame
// thread only; nothing is allocated per face.

#include <cstdint>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"
#include "effect/Features/FaceDistortionV3/Lmfiveorgan.h"

namespace VQE {

class facepoints {
public:
    static constexpr int kLandmarks = 106;
    static constexpr int kVertexCount = 290;
    static constexpr int kRingPoints = 120;
    static constexpr int kEyePoints = 68;
    static constexpr int kNosePoints = 28;
    static constexpr int kMouthPoints = 61;
    static constexpr int kFarPoints = 13;
    static constexpr int kDefaultEyeType = 2;

    facepoints();

    // Copies the organ values and the eye variant (0 to 4; any other value
    // is taken as the default 2, with one log line).
    void setOrganParameter(const Lmfiveorgan_st& organs, int eyeType);

    // Writes the 290 vertices of one face.  `count` control points (a
    // negative count is 0); yaw in degrees; width and height of the image.
    void computeMeshVertex_SDK(const Point2f_* points, const RepresentInfo* controlPoints, int count, float yaw,
                               BasicMeshVertex* vertices, int width, int height);

    // The point tables, from any 106-point array (used for both the source
    // and the target points).
    static void eyePoints(const Point2f_* a, Point2f_* out);    // 68
    static void nosePoints(const Point2f_* a, Point2f_* out);   // 28
    static void mouthPoints(const Point2f_* a, Point2f_* out);  // 61

    const Lmfiveorgan_st& organs() const { return m_organs; }
    int eyeType() const { return m_eyeType; }

private:
    // The organ operations on the target points (and cornerEye's on the
    // sampled eye corners), each followed by the dense points of its organ.
    void faceShape(const RepresentInfo* controlPoints, int count);
    void eyes(Point2f_* eyeS, Point2f_* eyeT);
    void nose(float yaw, Point2f_* noseS, Point2f_* noseT);
    void mouth(Point2f_* mouthS, Point2f_* mouthT);
    void chin();
    // The three rings and the far points; S and T are widened in place.
    void faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing, Point2f_* far);

    Lmfiveorgan_st m_organs;
    int m_eyeType = 0;
    Point2f_ m_source[kLandmarks];
    Point2f_ m_target[kLandmarks];
};

}  // namespace VQE
