#include "effect/effect_framework/res/BlurPartsTextureDrawer.h"

#include "render_core/core/Mat4.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"

namespace VQE {

namespace {

const char* const kBlurVertex = R"(attribute vec4 attPosition;
uniform mat4 uProjection;
uniform mat4 uModel;
varying vec2 texCoord;
void main() {
    vec4 p = uProjection * uModel * attPosition;
    texCoord = p.xy * 0.5 + 0.5;
    gl_Position = vec4(p.x, p.y, 0.0, 1.0);
}
)";

const char* const kBlurFragment = R"(precision highp float;
varying vec2 texCoord;
uniform sampler2D uniImage;
uniform int uOneCh;
uniform vec2 uniResolution;
uniform float uniBlurRadius;
void main() {
    vec2 step = uniBlurRadius * uniResolution;
    float a = 0.0;
    a += texture2D(uniImage, texCoord + vec2(-0.517305, -0.088537) * step).a;
    a += texture2D(uniImage, texCoord + vec2(0.323062, -0.011652) * step).a;
    a += texture2D(uniImage, texCoord + vec2(0.695463, 0.545146) * step).a;
    a += texture2D(uniImage, texCoord + vec2(-0.246473, 0.642339) * step).a;
    a += texture2D(uniImage, texCoord + vec2(0.857886, -0.307449) * step).a;
    a += texture2D(uniImage, texCoord + vec2(-0.860246, 0.430376) * step).a;
    a += texture2D(uniImage, texCoord + vec2(-0.282363, -0.669955) * step).a;
    a += texture2D(uniImage, texCoord + vec2(0.432540, -0.647950) * step).a;
    gl_FragColor = vec4(0.0, 0.0, 0.0, a / 8.0);
}
)";

}  // namespace

const char* BlurPartsTextureDrawer::vertexShader() { return kBlurVertex; }
const char* BlurPartsTextureDrawer::fragmentShader() { return kBlurFragment; }

void BlurPartsTextureDrawer::init() {
    BaseDrawer::init();
    if (m_initialized) createProgram(kBlurVertex, kBlurFragment);
}

template <class T>
void BlurPartsTextureDrawer::setUniform(const std::string& name, const T& value) {
    if (!m_renderState) return;
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

void BlurPartsTextureDrawer::setInteger(int value, const std::string& name) { setUniform(name, value); }
void BlurPartsTextureDrawer::setFloat(float value, const std::string& name) { setUniform(name, value); }
void BlurPartsTextureDrawer::setFloatVec2(const VRC::Vec2& value, const std::string& name) { setUniform(name, value); }
void BlurPartsTextureDrawer::setMatrix4f(const VRC::Mat4& value, const std::string& name) { setUniform(name, value); }

void BlurPartsTextureDrawer::draw() {
    setInteger(m_oneChannel ? 1 : 0, "uOneCh");
    setFloat(m_blurRadius, "uniBlurRadius");
    setFloatVec2(m_resolution, "uniResolution");
    setMatrix4f(m_model, "uModel");
    setMatrix4f(m_projection, "uProjection");
    BaseDrawer::draw();
}

void BlurPartsTextureDrawer::configureRenderState() {
    BaseDrawer::configureRenderState();
    bindTexture("uniImage", m_texture);
}

}  // namespace VQE
