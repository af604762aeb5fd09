#pragma once
// The full-frame pass that copies one texture: the vertex stage every image
// pass starts from (positions already in clip space, the texture coordinate
// passed through as "textureCoordinate") and the fragment stage that samples
// "inputImageTexture1" unchanged.

#include "render_core/core/BaseShaders.h"

namespace VQE {

inline constexpr const char* kPassThroughVertexShader = VRC::BASE_VERTEX_SHADER;

inline constexpr char kPassThroughFragmentShader[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
void main() {
    gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);
}
)";

}  // namespace VQE
