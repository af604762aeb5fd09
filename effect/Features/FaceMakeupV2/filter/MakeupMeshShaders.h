#pragma once
// Shader texts of the parts that lay a material on the face mesh (masks,
// mouth part, teeth).  The vertex stage carries face pixels to clip space
// and standard-face coordinates to material coordinates; the fragment
// stages read premultiplied colours, blend unpremultiplied ones and write
// premultiplied output.

#include <string>

#include "effect/Features/Base/EffectBlendShader.h"

namespace VQE {
namespace MakeupMeshShaders {

// flipV: the material's rows run bottom-up (v taken as 1 - v).
std::string vertex(bool flipV);

// How the mesh blend treats the frame and the material.
enum class MaterialRule {
    OpaqueFrameOnly,   // texels of alpha 0.99 or less keep the frame
    Everywhere,        // every texel is blended
    SkipEmptyTexels,   // the blend function only runs where the material shows
};

// Declarations, the mode's blend function, its "blendModel" name and the body.
std::string blendFragment(EffectBlendMode mode, MaterialRule rule);

// The teeth brightening: a 64 x 64 colour cube inside the teeth mask.
std::string teethFragment();

// Sampler names bound every frame, held as strings so a bind builds none.
extern const std::string INPUT_SAMPLER;     // the frame the part draws over
extern const std::string MATERIAL_SAMPLER;  // the part's material

// A program name that differs whenever the texts do, so parts of one class
// with different blend modes never share a program.
std::string programName(const std::string& className, const std::string& vertex, const std::string& fragment);

}  // namespace MakeupMeshShaders
}  // namespace VQE
