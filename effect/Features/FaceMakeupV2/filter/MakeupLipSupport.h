#pragma once
// What the lip parts (key-point, segment, lipstick V2 and V4) share: the
// colour lookup of a 64 x 64 table of 4 x 4 tiles, render-state setters that
// add a uniform or binding when it is missing, image loading and the upload
// of the detector's single-channel mouth mask.

#include <cstdint>
#include <string>

#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec4.h"

namespace VRC {
class RenderEngine;
class RenderState;
class Texture;
}  // namespace VRC

namespace VQE {
namespace MakeupV2 {

struct face_extra_info;

// Fragment declarations of a lip colour under a mask: the varyings
// texCoord, sucaiTexCoord (the mask's coordinate) and varOpacity,
// "inputImageTexture", "maskImageTexture" and "intensity".
extern const char* const kLipMaskHead;

// GLSL of `vec4 addLipColor(vec4 colour)` reading `lutImageTexture`; the
// sampler is declared by the text.
extern const char* const kAddLipColorGlsl;

// The mouth mask of a face when the detector delivered one whose side lies
// in 1..kMaxMouthMaskSide (a larger side would not fit the record's bytes);
// null otherwise.
constexpr int kMaxMouthMaskSide = 256;
const uint8_t* usableMouthMask(const face_extra_info* extra, int& side);

void setUniform(VRC::RenderState& state, const char* name, float value);
void setUniform(VRC::RenderState& state, const char* name, int value);
void setUniform(VRC::RenderState& state, const char* name, bool value);
void setUniform(VRC::RenderState& state, const char* name, const VRC::Vec4& value);
void setUniform(VRC::RenderState& state, const char* name, const VRC::Mat4& value);
void bindSampler(VRC::RenderState& state, const char* name, VRC::Texture* texture);
inline void bindSampler(VRC::RenderState& state, const std::string& name, VRC::Texture* texture) {
    bindSampler(state, name.c_str(), texture);
}
// The texture bound to the sampler name, or null.
VRC::Texture* boundTexture(const VRC::RenderState& state, const std::string& name);

// An image file of the makeup package at `root` as a texture; null (logged
// at level 4) when it cannot be read.  Every makeup part loads its images
// here: the file is opened through the package's confinement, so a mask,
// table, material or part folder linked outside the package is refused (with
// the level-6 line of PackagePath) and the sampler stays empty.
VRC::SharePtr<VRC::Texture> loadImage(VRC::RenderEngine* engine, const std::string& root, const std::string& path,
                                      int hdrTransType = 0);
// Uploads width x height bytes (one channel) into `texture`, making it on
// first use and replacing its contents afterwards.  False without an engine.
bool uploadMask(VRC::RenderEngine* engine, VRC::SharePtr<VRC::Texture>& texture, const uint8_t* bytes, int width,
                int height);

// The map from face-image pixels to coordinates of a mask window: the warp
// (a, b, c; d, e, f) takes frame pixels to mask pixels, scale = (ax, ay)
// takes face pixels to frame pixels, s enlarges the mask, and the window of
// size (ww, wh) starts at (wx, wy).
VRC::Mat4 maskWindowMatrix(const double warp[6], float ax, float ay, float s, float wx, float wy, float ww,
                           float wh);

// CPU twin of addLipColor over an RGBA 64 x 64 table (bilinear, clamped).
VRC::Vec4 addLipColor(const uint8_t* table, const VRC::Vec4& colour);

}  // namespace MakeupV2
}  // namespace VQE
