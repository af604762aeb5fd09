#pragma once
// One full-screen pass of a face's distortions: a fragment shader generated
// from the primitives' code blocks, with every primitive's centre, radii,
// angle and target derived from the face's landmarks each frame.  Above 20
// distortions the pass writes the distorted coordinate (16 bits per axis in
// RGBA8) for a colour mover instead of the image.  The face points and the
// ratio are set by the owning group per frame; the primitives are not owned.

#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VRC {
class Vec4;
}

namespace VQE {

class DistortionBase;

class DistortionFilter : public VQEImageProcessFilter {
public:
    static constexpr int kColorMoverThreshold = 20;

    DistortionFilter();

    void setDistortions(const std::vector<DistortionBase*>& list);
    bool usingColorMover() const { return m_colorMover; }
    void setAspectRatio(float value) { setFloat(value, "aspectRatio"); }
    bool generate();
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    const std::string& getFragmentShader() const { return m_fragmentShader; }
    const std::vector<DistortionBase*>& getDistortions() const { return m_distortions; }

    // Normalised 2-float points of the face (null: nothing to draw) and their count.
    const float* m_facePoints = nullptr;
    int m_pointCount = 0;
    float m_ratio = 1.0f;

private:
    // Sets the primitive's parameters from the face; false for a type this
    // pass cannot place.
    bool place(DistortionBase& d, float aspect);

    std::vector<DistortionBase*> m_distortions;
    bool m_colorMover = false;
};

// Samples the image (input 0) at the coordinate carried by the map (input 1).
class ColorMoverFilter : public VQEImageProcessTwoInputFilter {
public:
    ColorMoverFilter();
    bool draw(VRC::CBundle& bundle) override;
    const std::string& getFragmentShader() const { return m_fragmentShader; }
};

}  // namespace VQE
