#pragma once
// A full-frame pass warped around face landmarks: the fixed morph and the V1
// reshape differ only in their fragment stage and in which landmarks they
// hand it.  The strength scales the displacement (1.0 the designed look,
// 0 the input).  Without a face or a display size the input is copied.

#include "effect/Features/Base/VQEImageProcessFilter.h"

struct algorithm_result_face_st;

namespace VQE {

class FaceQuadWarpFilter : public VQEImageProcessFilter {
public:
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    float setIntensity(float value) {
        m_intensity = value;
        return m_intensity;
    }
    float getIntensity() const { return m_intensity; }
    int32_t checkResExistOrLoaded() override { return 256; }

    bool lastDrew() const { return m_lastDrew; }

protected:
    explicit FaceQuadWarpFilter(const char* fragmentShader) : m_warpFragment(fragmentShader) {}
    // Sets the "location<i>" uniforms from the frame's faces on a W x H display.
    virtual void setLocations(const algorithm_result_face_st& faces, int W, int H) = 0;

private:
    void passThrough();

    const char* m_warpFragment;
    float m_intensity = 1.0f;
    bool m_lastDrew = false;
};

}  // namespace VQE
