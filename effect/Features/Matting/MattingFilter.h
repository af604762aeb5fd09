#pragma once
// "MattingTypeCommon": the person, taken from the cleanest earlier image of
// the frame, drawn by the frame's matting mask over the frame as the chain
// has rendered it so far, so effects drawn in between show behind the person
// only.  The mask edge (0.15 < m < 0.85) can be painted with a one- or
// two-colour border that scrolls with the wall clock.  Without a "border"
// object in the package the filter draws nothing.  Frame thread only.

#include <cstdint>

#include "effect/Features/Matting/MattingBaseFilter.h"

namespace VQE {

class MattingFilter : public MattingBaseFilter {
public:
    static constexpr const char* TYPE_NAME = "MattingTypeCommon";

    MattingFilter();

    const char* getClassName() const override { return "MattingFilter"; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // Per-frame uniforms and textures; false when there is nothing to draw.
    bool handleMatting(vqe_filter_matting_st* record, VRC::CBundle& bundle);

    // The border animation's clock; the wall clock unless a test fixes it.
    void setClockForTest(int64_t timeMs) { m_fixedTime = timeMs; }

    static const char* fragmentShader();

private:
    int64_t m_fixedTime = -1;
};

}  // namespace VQE
