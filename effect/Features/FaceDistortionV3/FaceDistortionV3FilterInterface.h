#pragma once
// What the face-distortion V3 feature (and the face-reshape feature) ask of
// their filter: keyed intensities, the standard profile's key multipliers
// and whether every organ control is zero.  Frame thread only.

#include <string>

namespace VQE {

struct Lmfiveorgan_st;

class FaceDistortionV3FilterInterface {
public:
    virtual ~FaceDistortionV3FilterInterface() = default;
    // The standard profile's per-key multipliers; callers may fill it.
    virtual Lmfiveorgan_st* getParamAdjust() = 0;
    virtual bool allIsZero() = 0;
    // Unknown keys are ignored; always 0.
    virtual int setIntensity(const std::string& key, float value) = 0;
    // 0, or -1 for a key the active profile does not know.
    virtual int getIntensity(const std::string& key, float& value) = 0;
};

}  // namespace VQE
