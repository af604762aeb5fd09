#pragma once
// What a built-in feature class (beauty, reshape, skin tone, makeup, HDR)
// offers the effect manager's resource and intensity setters.
//
// The effect manager reaches a built-in feature by its handle and asks for
// this interface; a feature without it cannot take a resource package, and
// the setter answers -1 (the built-in feature is missing) instead of acting
// on a feature of another class.  The colour filter ("Filter") has setters
// of its own and does not use this interface.

#include <string>

namespace VQE {

class BuiltinResourceFeature {
public:
    virtual ~BuiltinResourceFeature() = default;

    // Points the feature at a resource folder (normalised: it ends in "/").
    // 0, or the feature's negative code.
    virtual int setBuiltinResource(const std::string& folder) = 0;
    // Intensity by type (beauty 1, 2, 9; reshape 3, 4, 5, 21..37); -1 for a
    // type the feature does not handle.
    virtual int setTypedIntensity(int /*type*/, float /*value*/) { return -1; }
    // The reshape feature's two-intensity form; -1 where it does not apply.
    virtual int setIntensityPair(float /*first*/, float /*second*/) { return -1; }
};

}  // namespace VQE
