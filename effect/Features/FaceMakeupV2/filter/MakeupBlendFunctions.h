#pragma once
// GLSL blend functions of the makeup parts.
//
// A part puts getBlendFunction(mode) in front of its fragment body, then
// "#define blendModel <getBlendName(mode)>", and its body calls
// blendModel(base, blend) or blendModel(base, blend, opacity), with base the
// frame colour and blend the part's (unpremultiplied) colour, both 0..1.
//
// Every source is made of sections wrapped in include guards, so sources of
// several modes can be joined into one shader without duplicate definitions.
// The texts are built once and shared; the calls are thread-safe.

#include <string>

#include "effect/Features/Base/EffectBlendShader.h"

namespace VQE {

// The source of a mode; the normal source for a number outside 0..26.
const std::string& getBlendFunction(EffectBlendMode mode);
// The function name of a mode; "blendNormal" for a number outside 0..26.
const std::string& getBlendName(EffectBlendMode mode);

}  // namespace VQE
