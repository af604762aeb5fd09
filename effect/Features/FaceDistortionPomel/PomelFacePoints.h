#pragma once
// The face points of the Pomel deformation profile: from the 106 landmarks
// of one face and 21 organ values, the 366 vertices of the mesh the Pomel
// distortion filter draws: three face rings of 120 points, a 144-point eye
// block (eyes, brows and the points between them), 28 nose points, 61 mouth
// points and 13 far points beyond the frame.  Every vertex carries where the
// frame is sampled and where it is drawn; with every organ value 0 (and no
// control points) the eye, nose and mouth blocks are drawn where they are
// sampled.
//
// Positions are pixels of the detection image.  The face frame is
// u = (P77 - P74) / 4 and n = direc_pomel (u.y, -u.x).  One generator serves
// every face of a filter, frame thread only; nothing is allocated per face.

#include <cstddef>
#include <cstdint>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"
#include "effect/Features/FaceDistortionV3/OrganValueArray.h"

namespace VQE {
namespace namespace_pomel {

using Point2f_ = VQE::Point2f_;
using RepresentInfo_st = VQE::RepresentInfo;
using BasicMeshVertex_ = VQE::BasicMeshVertex;

// Sign of the across-axis direction of the face frame; nothing changes it.
inline float direc_pomel = 1.0f;

// The 21 organ values, in the order of the filter's arrays.
struct Lmfiveorgan : OrganValueArray<Lmfiveorgan, 21> {
    float zoomEye = 0.f;
    float farEye = 0.f;
    float rotateEye = 0.f;
    float moveEye = 0.f;
    float zoomNose = 0.f;
    float moveNose = 0.f;
    float zoomMouth = 0.f;
    float moveMouth = 0.f;
    float moveChin = 0.f;
    float zoomForehead = 0.f;
    float zoomFace = 0.f;
    float cutFace = 0.f;
    float zoomCheekBone = 0.f;
    float zoomJawBone = 0.f;
    float dragLips = 0.f;
    float cornerEye = 0.f;
    float smallFace = 0.f;
    float lipEnhance = 0.f;
    float pointyChin = 0.f;
    float shrinkChin = 0.f;
    float roundEye = 0.f;
};
static_assert(isOrganValueArray<Lmfiveorgan>(), "a plain array of 21 floats");
static_assert(offsetof(Lmfiveorgan, roundEye) == 20 * sizeof(float), "entries in their fixed order");

// Eye shape variant, 0 to 4.
using LEYEType_pomel = int32_t;

// p pulled towards `centre` inside `radius`, most near the centre (a
// strength of 0 leaves it); outside the radius or on the centre, p.
Point2f_ enlargeFunc(Point2f_ p, Point2f_ centre, float radius, float strength);

// distance(c, d) / distance(a, b): how open an eye is for its width.
float computeEyeOpenDegree(Point2f_ a, Point2f_ b, Point2f_ c, Point2f_ d);

class facepoints {
public:
    static constexpr int kLandmarks = 106;
    static constexpr int kVertexCount = 366;
    static constexpr int kRingPoints = 120;
    static constexpr int kEyePoints = 144;
    static constexpr int kNosePoints = 28;
    static constexpr int kMouthPoints = 61;
    static constexpr int kFarPoints = 13;
    static constexpr int kEyeFirst = 120;
    static constexpr int kNoseFirst = 264;
    static constexpr int kMouthFirst = 292;
    static constexpr int kFarFirst = 353;
    static constexpr int kDefaultEyeType = 2;

    facepoints();

    // Stores the organ values and the eye variant (0 to 4; any other value
    // is taken as 2, with one log line per process).
    void setOrganParameter(const Lmfiveorgan& organs, LEYEType_pomel eyeType);

    // Writes the 366 vertices of one face.  `count` control points (a
    // negative count is 0); yaw in degrees; width and height of the frame.
    void computeMeshVertex_SDK(const Point2f_* points, const RepresentInfo_st* controlPoints, int count,
                               BasicMeshVertex_* vertices, float yaw, int width, int height);

    const Lmfiveorgan& organs() const { return m_organs; }
    LEYEType_pomel eyeType() const { return m_eyeType; }
    // The landmark arrays of the last call: sampled and drawn.
    const Point2f_* source() const { return m_source; }
    const Point2f_* target() const { return m_target; }

private:
    void shortNose();
    void faceShape(const RepresentInfo_st* controlPoints, int count, float yaw);
    void eyes(float yaw, Point2f_* eyeS, Point2f_* eyeT);
    void eyeBlock(const Point2f_* a, Point2f_* out) const;
    void nose(float yaw, Point2f_* noseS, Point2f_* noseT);
    void mouth(Point2f_* mouthS, Point2f_* mouthT);
    void faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing, Point2f_* far);

    Lmfiveorgan m_organs;
    LEYEType_pomel m_eyeType = 0;
    Point2f_ m_source[kLandmarks];
    Point2f_ m_target[kLandmarks];
    // Eye type 4 samples and draws point 29 of the first eye lower by this
    // much (measured on the sampled points before the blocks are built).
    float m_type4Drop = 0.f;
};

}  // namespace namespace_pomel
}  // namespace VQE
