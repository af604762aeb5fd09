#include "effect/Features/Matting/PerlinTextureDrawer.h"

#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"

namespace VQE {

namespace {

// Simplex noise on the skewed triangle grid (skew (√3 − 1)/2, unskew
// (3 − √3)/6), a sine hash for the gradients, falloff (0.5 − d²)⁴ scaled by
// 70; four octaves, each rotated and scaled by M = [[1.6, −1.2], [1.2, 1.6]].
const char* const kFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
vec2 hash(vec2 p) {
    p = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return -1.0 + 2.0 * fract(sin(p) * 43758.5453123);
}
float noise(vec2 p) {
    const float K1 = 0.366025404;
    const float K2 = 0.211324865;
    vec2 i = floor(p + (p.x + p.y) * K1);
    vec2 a = p - i + (i.x + i.y) * K2;
    vec2 o = (a.x > a.y) ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec2 b = a - o + K2;
    vec2 c = a - 1.0 + 2.0 * K2;
    vec3 h = max(0.5 - vec3(dot(a, a), dot(b, b), dot(c, c)), 0.0);
    vec3 n = h * h * h * h * vec3(dot(a, hash(i)), dot(b, hash(i + o)), dot(c, hash(i + 1.0)));
    return dot(n, vec3(70.0));
}
void main() {
    vec2 p = textureCoordinate;
    vec2 uv = p * 5.0;
    mat2 m = mat2(1.6, 1.2, -1.2, 1.6);
    float f = 0.5 * noise(uv);
    uv = m * uv;
    f += 0.25 * noise(uv);
    uv = m * uv;
    f += 0.125 * noise(uv);
    uv = m * uv;
    f += 0.0625 * noise(uv);
    f = 0.5 + 0.5 * f;
    f *= smoothstep(0.0, 0.005, abs(p.x - 0.6));
    gl_FragColor = vec4(f, f, f, 1.0);
}
)";

}  // namespace

const char* PerlinTextureDrawer::fragmentShader() { return kFragmentShader; }

void PerlinTextureDrawer::init() {
    BaseDrawer::init();
    if (!m_initialized || !m_engine || !m_engine->getProgramManager()) return;
    m_program = m_engine->getProgramManager()->getOrCreateProgram(m_name, kPassThroughVertexShader, kFragmentShader);
}

}  // namespace VQE
