#pragma once
// Shader text the face-mesh filters share.  Every mesh vertex carries where
// it is drawn and where the frame is sampled; the fragment stage only
// samples, so all of a filter's geometry lives in its vertex stage.

namespace VQE {
namespace face_warp {

// Positions and sampling points in pixels of the detection image in, clip
// space out; the sampling position is normalised the same way, so an
// undeformed mesh copies the frame.
inline constexpr char kPixelMeshVertexShader[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
uniform float texWidth;
uniform float texHeight;
varying vec2 textureCoordinate;
void main() {
    vec2 _pos = vec2(attPosition.x / texWidth, attPosition.y / texHeight);
    gl_Position = vec4(_pos * 2.0 - 1.0, 0.0, 1.0);
    textureCoordinate = vec2(attUV.x / texWidth, attUV.y / texHeight);
}
)";

// The frame where the vertex stage says.
inline constexpr char kSampleFragmentShader[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() {
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
}
)";

}  // namespace face_warp
}  // namespace VQE
