#pragma once
// The base program of one-texture passes: positions already in clip space
// ("attPosition"), the texture coordinate ("attUV") passed on, and a
// fragment stage that copies the sampler "inputImage".

namespace VRC {

inline constexpr char BASE_VERTEX_SHADER[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

inline constexpr char BASE_FRAGMENT_SHADER[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImage;
void main() {
    gl_FragColor = texture2D(inputImage, textureCoordinate);
}
)";

}  // namespace VRC
