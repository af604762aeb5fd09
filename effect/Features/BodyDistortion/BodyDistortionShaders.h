#pragma once
// Built-in fragment stages of the body box and leg filters, and the CPU
// forms of their coordinate remaps (the same arithmetic, for references).

namespace VQE {
namespace BodyDistortionShaders {

extern const char* const kBodyFragmentShader;
extern const char* const kLegFragmentShader;

// Spline remap of [0, 1] through (0, 0), (s_src, s_tar), (e_src, e_tar), (1, 1);
// the identity when a knot is degenerate.
float getLine(float x, float s_src, float e_src, float s_tar, float e_tar);

struct BodyUniforms {
    float left = 0.25f, top = 0.25f, right = 0.75f, bottom = 0.75f;
    float scale = 1.0f;
    int orient = 0;
    float xstd = 0.0f;
    float head_rate = 0.33333f;
};
// The texture x the body stage samples for the output coordinate (x, y).
float bodySourceX(float x, float y, const BodyUniforms& u);

// The coordinate along the body axis the leg stage samples for t.
float legSource(float t, float a, float b, float scale);

}  // namespace BodyDistortionShaders
}  // namespace VQE

#include <string>

namespace VQE {
namespace BodyDistortionShaders {
// The whole text of a package shader file; empty when it cannot be read.
std::string readShaderFile(const std::string& path);
}  // namespace BodyDistortionShaders
}  // namespace VQE
