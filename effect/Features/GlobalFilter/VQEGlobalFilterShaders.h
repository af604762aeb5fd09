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

//
// A shader can be specialised on what is constant for a frame, so that no
// pixel pays for a test whose answer is known (a software rasteriser runs
// both sides of a branch): the side split goes when every pixel takes one
// side, the active-area test when the area holds the whole frame.  A
// specialised shader gives every pixel the bytes the general one gives it
// under the same conditions.

#include <string>
#include <vector>

namespace VQE {

class VQEGlobalFilterShaders {
public:
    enum Kind { LOOKUP_TABLE = 1, TWO_COLOR = 2, COLOR_SHIFT = 3 };
    // Pair codes are left kind x PAIR_BASE + right kind.
    static constexpr int PAIR_BASE = 1000;

    // What a frame's draw needs of the shader.
    struct Variant {
        enum Sides { BOTH_SIDES = 0, LEFT_ONLY = 1, RIGHT_ONLY = 2 };
        Sides sides = BOTH_SIDES;
        bool areaTest = true;  // the single-kind shaders only
        bool operator==(const Variant& o) const { return sides == o.sides && areaTest == o.areaTest; }
        bool operator!=(const Variant& o) const { return !(*this == o); }
        // A short text naming the variant (for program names).
        std::string key() const;
    };

    // What decides the variant of a frame.  Sides are the same when both
    // sample the same image with the same intensity and blend mode, so that
    // every pixel gets the same colour from either.
    struct FrameState {
        float position = 0.f;  // "mposition"
        bool sidesSame = false;
        bool hasActiveArea = true;
        float activeArea[4] = {0.f, 1.f, 0.f, 1.f};  // min x, max x, min y, max y
    };
    // The variant for a frame: one side when the split position is outside
    // the frame's texture x range (every pixel centre lies strictly inside
    // 0..1) or the sides are the same; no area test when the area covers
    // 0..1 in both directions.  NaN keeps the tests.
    static Variant variantFor(const FrameState& state);

    // A built shader and the uniforms (samplers included) it reads.
    struct Built {
        std::string source;
        std::vector<std::string> uniforms;
    };

    // The shader of one kind on both sides; empty for an unknown kind.
    static std::string singleKindShader(int kind);
    static Built singleKindShader(int kind, const Variant& variant);
    // The shader of a pair code (left kind x 1000 + right kind, two different
    // kinds of 1..3); empty for any other code.  Pair shaders have no area
    // test whatever the variant says.
    static std::string pairShader(int code);
    static Built pairShader(int code, const Variant& variant);
    // True for the codes pairShader builds a shader for.
    static bool isPairCode(int code);
};

}  // namespace VQE
