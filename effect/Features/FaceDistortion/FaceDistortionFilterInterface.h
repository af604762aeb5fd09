#pragma once
// What the reshape feature asks of a keypoint distortion filter it drives:
// the eye/cheek pair and a distortion list read from a file of its own.

#include <string>

namespace VQE {

class FaceDistortionFilterInterface {
public:
    virtual ~FaceDistortionFilterInterface() = default;
    // Eye parts (left, right) and cheek parts (left, right, jaw).
    virtual void setIntensity(float eye, float cheek) = 0;
    // Replaces the distortion list by the one in the file; false when the
    // file gave none (the filter then draws no distortion).
    virtual bool loadReshapeConfig(const std::string& path) = 0;
};

}  // namespace VQE
