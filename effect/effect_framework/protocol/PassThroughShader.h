#pragma once
// The full-frame pass that copies one texture: the vertex stage every image
// pass starts from (positions already in clip space, the texture coordinate
// passed through as "textureCoordinate") and the fragment stage that samples
// "inputImageTexture1" unchanged.

namespace VQE {

inline constexpr char kPassThroughVertexShader[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

inline constexpr char kPassThroughFragmentShader[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
void main() {
    gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);
}
)";

}  // namespace VQE
