#include "effect/Features/Beauty/filters/OQTFaceBeautyFilter.h"

#include "foundation/log/VQELog.h"

namespace VQE {

const char* const kUniformNameSmooth = "smooth";
const char* const kUniformNameBrighten = "brighten";

// Taps are fixed steps in texture coordinates (tuned on 720-wide frames), not
// scaled by the frame size.
const char* const OQTFaceBeautyFilter::kFragmentShader = R"(precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform float smooth;

// Outer ring: 12 taps in steps of (2/720, 2/1280).
const highp vec2 stepA = vec2(2.0 / 720.0, 2.0 / 1280.0);
// Inner ring: 8 taps in steps of (1.6/720, 1.6/1080).
const highp vec2 stepB = vec2(1.6 / 720.0, 1.6 / 1080.0);

// One tap of the green blur: its weight falls to 0 as its green moves away
// from the centre's, so edges are not blurred across.
void addTap(highp vec2 offset, float base, float central, inout float sum, inout float total) {
    float g = texture2D(inputImageTexture1, textureCoordinate + offset).g;
    float w = base * (1.0 - min(abs(central - g) * 3.6, 1.0));
    total += w;
    sum += g * w;
}

void main() {
    vec3 centre = texture2D(inputImageTexture1, textureCoordinate).rgb;
    float central = centre.g;
    float total = 0.2;
    float sum = central * 0.2;
    addTap(vec2(0.0, -10.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(5.0, -8.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(8.0, -5.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(10.0, 0.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(8.0, 5.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(5.0, 8.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(0.0, 10.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(-5.0, 8.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(-8.0, 5.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(-10.0, 0.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(-8.0, -5.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(-5.0, -8.0) * stepA, 0.08, central, sum, total);
    addTap(vec2(0.0, -6.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(-4.0, -4.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(-6.0, 0.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(-4.0, 4.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(0.0, 6.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(4.0, 4.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(6.0, 0.0) * stepB, 0.1, central, sum, total);
    addTap(vec2(4.0, -4.0) * stepB, 0.1, central, sum, total);
    float blurred = sum / total;

    // High pass, sharpened five times by a hard-light curve: small dark
    // details (blemishes) end near 0, the rest near 1.
    float h = central - blurred + 0.5;
    for (int i = 0; i < 5; ++i) {
        if (h <= 0.5) {
            h = h * h * 2.0;
        } else {
            h = 1.0 - (1.0 - h) * (1.0 - h) * 2.0;
        }
    }

    // Lift the colour by the blur and fill the details in.
    float a = 1.0 + pow(blurred, 0.3) * 0.09;
    vec3 smoothColor = clamp(centre * a - vec3(h) * (a - 1.0), 0.0, 1.0);
    // Bright (skin) pixels take more of it than dark ones.
    smoothColor = mix(centre, smoothColor, pow(central, 0.33));
    smoothColor = mix(centre, smoothColor, pow(central, 0.39));
    smoothColor = mix(centre, smoothColor, smooth);
    gl_FragColor = vec4(pow(smoothColor, vec3(0.96)), 1.0);
}
)";

OQTFaceBeautyFilter::OQTFaceBeautyFilter() {
    m_className = "OQTFaceBeautyFilter";
    setTag("OQTFaceBeautyFilter");
    m_fragmentShader = kFragmentShader;
}

void OQTFaceBeautyFilter::initialize() {
    VQEImageProcessFilter::initialize();
    setSmooth(m_smooth);
    setBrighten(m_brighten);
}

bool OQTFaceBeautyFilter::draw(VRC::CBundle& bundle) {
    // The program (and so the uniform) exists only after the first valid
    // draw: make it first, so the first frame already has its smooth value.
    if (!validDraw()) return false;
    setFloat(m_smooth, kUniformNameSmooth);
    return VQEImageProcessFilter::draw(bundle);
}

void OQTFaceBeautyFilter::setSmooth(float value) {
    VQE_LOGI("--DebugBeauty--OQTFaceBeautyFilter::setSmooth(%f)", static_cast<double>(value));
    m_smooth = value;
}

void OQTFaceBeautyFilter::setBrighten(float value) {
    VQE_LOGI("--DebugBeauty--OQTFaceBeautyFilter::setBrighten(%f)", static_cast<double>(value));
    m_brighten = value;
}

}  // namespace VQE
