#pragma once
// The diagnostic makeup part "points": the face model's face-mesh points as
// opaque green squares, "intensity" pixels wide (or the value of
// "PointsIntensity" followed by the zPosition when the app set one).  It
// draws into the buffer's input texture, in place: the makeup filter does
// not swap the buffer after it.

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec3.h"

namespace VQE {

class PointDrawerFilter : public MakeupBaseV2Filter {
public:
    static constexpr int kMaxPoints = 800;

    PointDrawerFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int, int) override { return false; }
    bool checkExclusiveFlag(int) override { return false; }

private:
    VRC::Mat4 m_mvp;
    std::vector<VRC::Vec3> m_points;
};

}  // namespace VQE
