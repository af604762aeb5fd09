#pragma once
// Fragment shaders of the colour filter kinds.
//
// Every colour filter draws the frame ("inputImageTexture1") in one pass with
// a left image ("inputImageTexture2") and a right image ("inputImageTexture3"):
// pixels with texture x below "mposition" take the left filter, the others the
// right one, with "leftIntensity" / "rightIntensity" (and, for the two-colour
// kind, "leftTwoColorBlendMode" / "rightTwoColorBlendMode").  The single-kind
// shaders filter only inside "activeArea" (min x, max x, min y, max y); the
// pair shader, which joins two different kinds, filters every pixel.  The
// shaders read the varying "textureCoordinate" of the image filter's standard
// vertex stage.

#include <string>

namespace VQE {

class VQEGlobalFilterShaders {
public:
    enum Kind { LOOKUP_TABLE = 1, TWO_COLOR = 2, COLOR_SHIFT = 3 };

    // The shader of one kind on both sides; empty for an unknown kind.
    static std::string singleKindShader(int kind);
    // The shader of a pair code (left kind x 1000 + right kind, two different
    // kinds of 1..3); empty for any other code.
    static std::string pairShader(int code);
    // True for the codes pairShader builds a shader for.
    static bool isPairCode(int code);
};

}  // namespace VQE
