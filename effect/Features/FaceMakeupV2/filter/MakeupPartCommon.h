#pragma once
// Small pieces shared by the mesh-drawing makeup parts (brows, lashes,
// pupils): uniform and sampler setters that update in place, material
// loading, the material matrices and the blended fragment assembly.
// Frame thread only.

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Params.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"

namespace VRC {
class RenderEngine;
class RenderState;
class RenderPipelineSingleAtt;
class Texture;
}  // namespace VRC

namespace VQE {
namespace MakeupPart {

// The vertex stage of a material laid on the mesh: the clip position
// through uMVPMatrix, the frame coordinate from it, the material coordinate
// through uSTMatrix and the per-vertex opacity.
extern const char* const kMaterialVertex;
// Fragment declarations of a material over the frame: the varyings of
// kMaterialVertex, "inputImageTexture", "sucaiImageTexture" and "intensity".
extern const char* const kMaterialHead;

void setFloat(VRC::RenderState& state, const std::string& name, float value);
void setInt(VRC::RenderState& state, const std::string& name, int value);
void setMat4(VRC::RenderState& state, const std::string& name, const VRC::Mat4& value);
void setVec2Array(VRC::RenderState& state, const std::string& name, const std::vector<VRC::Vec2>& values);
void setSampler(VRC::RenderState& state, const std::string& name, VRC::Texture* texture);

// folder + resource path + name + suffix through MakeupV2::loadImage, confined
// to `folder` (the package root); null (the sampler stays empty) when it does
// not load or leads out of the package.
VRC::SharePtr<VRC::Texture> loadImage(VRC::RenderEngine* engine, const std::string& folder,
                                      const MakeupV2::vqe_resource_detail_st& resource, const std::string& suffix,
                                      int hdrTransType);

// u' = (u - x) / w, v' = (v - y) / h; the identity for an empty rect.
VRC::Mat4 rectMatrix(double x, double y, double w, double h);
// The 16 numbers of "stMatrix" row by row; u' = 2u - 0.5, v' = 4v - 1.75
// when there are none, and also (logged once per owner) for any other count.
VRC::Mat4 packageStMatrix(const std::vector<float>& values, const std::string& owner);
// The rows of a matrix given row by row.
VRC::Mat4 rows(const float* m);

// The fragment text of a blended part: head, the blend mode's functions,
// "#define blendModel <name>", then body.
std::string blendedFragment(const std::string& head, int blendMode, const std::string& body);

// True when all four separate blend factors of the record are set.
bool hasBlendFactors(const MakeupV2::makeup_base_param& param);
// Sets the state's separate blend factors when the record has all four in range.
void applyBlendFactors(VRC::RenderState& state, const MakeupV2::makeup_base_param& param);
// The package's own program texts, with the factor switch in front when the
// record has all four factors; false when either text is empty.
bool packageProgram(const MakeupV2::makeup_base_param& param, std::string& vertex, std::string& fragment);

// The class name, qualified by the texts: parts of one class with other blend
// modes or package programs must not share a program.
std::string programName(const std::string& className, const std::string& vertex, const std::string& fragment);

// A pipeline drawing into a texture target of that name without clearing.
VRC::SharePtr<VRC::RenderPipelineSingleAtt> makePipeline(VRC::RenderEngine* engine, const std::string& targetName);
// Points the pipeline at the texture (no clearing) over its whole size.
bool bindTarget(VRC::RenderPipelineSingleAtt& pipeline, VRC::Texture* texture);

}  // namespace MakeupPart
}  // namespace VQE
