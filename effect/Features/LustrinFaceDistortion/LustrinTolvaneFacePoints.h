#pragma once
// The scene engine's tolvane face point generator: from the 106 landmarks of
// one face (pixels of the output texture), 19 organ values and a list of
// per-landmark displacements, the 290 vertices of the face mesh the
// plasticine and face distortion V3 stages draw.  Each vertex carries its
// deformed position and its undeformed position as texture coordinate; with
// every organ value 0 and no displacements the two are equal.
//
// One object per face and frame: setOrganParameter, then
// computeMeshVertex_SDK.  No allocation, no shared mutable state.

#include <vector>

#include "effect/Features/LustrinFaceDistortion/LustrinFacePointTypes.h"

namespace LustrinEngine {
namespace namespace_tolvane {

class facepoints {
public:
    static constexpr int kLandmarks = 106;
    static constexpr int kVertexCount = 290;
    static constexpr int kRingPoints = 120;
    static constexpr int kEyePoints = 68;
    static constexpr int kNosePoints = 28;
    static constexpr int kMouthPoints = 61;
    static constexpr int kFarPoints = 13;
    static constexpr int kEyeFirst = 120;
    static constexpr int kNoseFirst = 188;
    static constexpr int kMouthFirst = 216;
    static constexpr int kFarFirst = 277;
    // tolvane_new's eye meshes also carry the brows.
    static constexpr int kWideEyePoints = 78;

    facepoints() : facepoints(Steps::Tolvane) {}

    // Copies the record and the three types.  An eye type outside 0-4 is
    // taken as 0 (logged once): without a known type the eye meshes would
    // have no place.
    void setOrganParameter(Lmfiveorgan organs, LEYEType eye, LCHEEKBONEType cheekbone, LJAWBONEType jawbone);

    // Writes the 290 vertices to `out`.  Infos whose index is not a landmark
    // are skipped; a count of 0 or less applies none.  yaw in degrees;
    // width and height of the output texture.  Returns 0.
    int computeMeshVertex_SDK(const Point2f_* landmarks, const RepresentInfo_* infos, int count, float yaw,
                              BasicMeshVertex_* out, float width, float height);

    // False only for an angle below -30 on a frame turned by 180 degrees.
    bool Dodeformation(float angle, eOrient_ orient) const;

    const Lmfiveorgan& organs() const { return m_organs; }
    LEYEType eyeType() const { return m_eye; }

protected:
    // sevik runs these steps with its own tables and chin and forehead rules
    // and without the short-bridge lift.
    enum class Steps { Tolvane, Sevik, TolvaneNew, Pomel };
    explicit facepoints(Steps steps);
    // The tolvane_new and pomel values beyond the 19 floats.
    void setExtraParameters(float moveye, float vface, float temple, float shrinkchin);

private:
    struct Extra {
        float moveye = 0.f;
        float vface = 0.f;
        float temple = 0.f;
        float shrinkchin = 0.f;
    };
    Point2f_ across(Point2f_ h) const;
    void eyeMesh(const Point2f_* p, Point2f_* out) const;
    // pomel's own steps: contour smoothing, eyes, chin.
    static void smoothContour(Point2f_* s, Point2f_* d, bool leftFalling);
    void pomelEyes(Point2f_* eyeS, Point2f_* eyeD);
    void pomelChin(Point2f_ h, Point2f_ n, Point2f_* faceD);
    void prepare(const Point2f_* landmarks);
    void lm_compute_control_params_front_face_two(const RepresentInfo_* infos, int count);
    void lm_image_transform_gl_eye_points(Point2f_* eyeS, Point2f_* eyeD);
    void lm_image_transform_gl_nose_points(float yaw, Point2f_* noseS, Point2f_* noseD);
    void lm_image_transform_gl_mouth_points(Point2f_* mouthS, Point2f_* mouthD);
    void lm_compute_interpolation_face_points_6(float yaw, float width, float height, Point2f_* faceS,
                                                Point2f_* faceD, Point2f_* border);

    Steps m_steps;
    float m_direction;
    Extra m_extra;
    Lmfiveorgan m_organs;
    LEYEType m_eye = LEYE_ONE;
    LCHEEKBONEType m_cheekbone = LCHEEKBONE_ONE;
    LJAWBONEType m_jawbone = LJAWBONE_ONE;
    Point2f_ m_source[kLandmarks];
    Point2f_ m_deformed[kLandmarks];
};

}  // namespace namespace_tolvane

namespace namespace_sevik {

// tolvane's steps and 290 vertices, with one cheekbone and one jawbone
// table, the 16-row eye shape three, eye zoom four at full strength for eye
// type 2, no short-bridge lift, the chin drop -0.5 (p / q) N, pointychin's
// H term on the chin and the forehead point over the bridge top.
class facepoints : private namespace_tolvane::facepoints {
    using Base = namespace_tolvane::facepoints;

public:
    using Base::computeMeshVertex_SDK;
    using Base::eyeType;
    using Base::kEyeFirst;
    using Base::kEyePoints;
    using Base::kFarFirst;
    using Base::kMouthFirst;
    using Base::kNoseFirst;
    using Base::kVertexCount;
    using Base::organs;

    facepoints() : Base(Steps::Sevik) {}

    void setOrganParameter(Lmfiveorgan organs, LEYEType eye) {
        Base::setOrganParameter(organs, eye, namespace_tolvane::LCHEEKBONE_ONE, namespace_tolvane::LJAWBONE_ONE);
    }
};

}  // namespace namespace_sevik

namespace namespace_tolvane_new {

// tolvane's steps with the direction +1, the brow correction, the brows'
// outer ends kept through the face shape, vface, 78-point eye meshes with
// temple and up-and-down moveye, and the table-driven chin: 300 vertices.
class facepoints_new : private namespace_tolvane::facepoints {
    using Base = namespace_tolvane::facepoints;

public:
    using Base::Dodeformation;
    using Base::eyeType;
    using Base::kEyeFirst;
    using Base::kMouthPoints;
    using Base::kNosePoints;
    static constexpr int kVertexCount = 300;
    static constexpr int kEyePoints = 78;
    static constexpr int kNoseFirst = 198;
    static constexpr int kMouthFirst = 226;
    static constexpr int kFarFirst = 287;

    facepoints_new() : Base(Steps::TolvaneNew) {}

    void setOrganParameter(const LmfiveorganNew& organs, LEYEType eye, LCHEEKBONEType cheekbone,
                           LJAWBONEType jawbone);

    // As tolvane's; infos beyond the list's size are not read.
    int computeMeshVertex_SDK(const Point2f_* landmarks, const std::vector<RepresentInfo_>& infos, int count,
                              float yaw, BasicMeshVertex_* out, float width, float height);
};

}  // namespace namespace_tolvane_new

namespace namespace_pomel {

// tolvane's steps with pomel's record, the brow correction always, contour
// smoothing, its eye steps and own eye type 4, the narrower and stronger
// nose, the doubled mouth zoom and its chin sweeps: 300 vertices in
// tolvane_new's order.
class facepoints : private namespace_tolvane::facepoints {
    using Base = namespace_tolvane::facepoints;

public:
    using Base::Dodeformation;
    using Base::kEyeFirst;
    using Base::kMouthPoints;
    using Base::kNosePoints;
    static constexpr int kVertexCount = 300;
    static constexpr int kEyePoints = 78;
    static constexpr int kNoseFirst = 198;
    static constexpr int kMouthFirst = 226;
    static constexpr int kFarFirst = 287;

    facepoints() : Base(Steps::Pomel) {}

    void setOrganParameter(const Lmfiveorgan& organs, LEYEType eye);

    int computeMeshVertex_SDK(const Point2f_* landmarks, const RepresentInfo_* infos, int count, float yaw,
                              BasicMeshVertex_* out, float width, float height) {
        return Base::computeMeshVertex_SDK(landmarks, infos, count, yaw, out, width, height);
    }
};

}  // namespace namespace_pomel
}  // namespace LustrinEngine
