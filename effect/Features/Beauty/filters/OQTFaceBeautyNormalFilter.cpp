#include "effect/Features/Beauty/filters/OQTFaceBeautyNormalFilter.h"

#include "foundation/log/VQELog.h"

namespace VQE {

// The pixel and four neighbours at fixed texture-coordinate offsets (about
// (-5, -5), (-5, 7), (7, -5), (7, 7) pixels of a 720 x 1280 frame).
const char* const OQTFaceBeautyNormalFilter::kVertexShader = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying highp vec2 blurCoordinates[5];
void main() {
    gl_Position = vec4(attPosition, 1.0);
    blurCoordinates[0] = attUV;
    blurCoordinates[1] = attUV + vec2(-0.00694444, -0.00390625);
    blurCoordinates[2] = attUV + vec2(-0.00694444, 0.00546875);
    blurCoordinates[3] = attUV + vec2(0.00972222, -0.00390625);
    blurCoordinates[4] = attUV + vec2(0.00972222, 0.00546875);
}
)";

// Each neighbour weighs 0.368 exp(-x), x its squared grey difference over a
// tolerance that grows with the pixel's grey.
const char* const OQTFaceBeautyNormalFilter::kFragmentShader = R"(precision mediump float;
varying highp vec2 blurCoordinates[5];
uniform sampler2D inputImageTexture1;
uniform float smooth;
const vec3 luma = vec3(0.299, 0.587, 0.114);
void main() {
    vec3 color = texture2D(inputImageTexture1, blurCoordinates[0]).rgb;
    float gray = dot(color, luma);
    float theta = 0.1313 * gray - 0.0008;
    vec3 sum = color;
    float weightSum = 1.0;
    for (int i = 1; i < 5; ++i) {
        vec3 other = texture2D(inputImageTexture1, blurCoordinates[i]).rgb;
        float d = dot(other, luma) - gray;
        float x = d * d / theta / theta;
        float w = 0.368 * exp(-x);
        sum += w * other;
        weightSum += w;
    }
    gl_FragColor = vec4(mix(color, sum / weightSum, smooth), 1.0);
}
)";

OQTFaceBeautyNormalFilter::OQTFaceBeautyNormalFilter() {
    m_className = "OQTFaceBeautyNormalFilter";
    setTag("OQTFaceBeautyNormalFilter");
    m_vertexShader = kVertexShader;
    m_fragmentShader = kFragmentShader;
}

void OQTFaceBeautyNormalFilter::initializeExtraConfiguration() {
    setSmoothIntensity(m_smooth);
    setBrightenIntensity(m_brighten);
}

bool OQTFaceBeautyNormalFilter::draw(VRC::CBundle& bundle) {
    // The program (and so the uniform) exists only after the first valid
    // draw: make it first, so the first frame already has its smooth value.
    if (!validDraw()) return false;
    setFloat(m_smooth, "smooth");
    return VQEImageProcessFilter::draw(bundle);
}

void OQTFaceBeautyNormalFilter::setSmoothIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTFaceBeautyNormalFilter::setSmoothIntensity(%f)", static_cast<double>(value));
    m_smooth = value;
}

void OQTFaceBeautyNormalFilter::setBrightenIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTFaceBeautyNormalFilter::setBrightenIntensity(%f)", static_cast<double>(value));
    m_brighten = value;
}

}  // namespace VQE
