#include "effect/Features/BigMouth/PartsPick/PartsTextureDrawer.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

const char* const kPartsVertex = R"(attribute vec4 attPosition;
attribute vec2 attUV;
uniform mat4 uProjection;
uniform mat4 uModel;
varying vec2 textureCoordinate;
void main() {
    gl_Position = uProjection * uModel * attPosition;
    textureCoordinate = attUV;
}
)";

// An alpha pick only needs coverage: opaque black wherever the polygon is.
const char* const kPartsFragment = R"(precision mediump float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform float uIsAlphaPick;
void main() {
    if (uIsAlphaPick > 0.5) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    } else {
        gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
    }
}
)";

}  // namespace

const char* PartsTextureDrawer::vertexShader() { return kPartsVertex; }
const char* PartsTextureDrawer::fragmentShader() { return kPartsFragment; }

void PartsTextureDrawer::init() {
    BaseDrawer::init();
    if (m_initialized && !m_program) createProgram(kPartsVertex, kPartsFragment);
}

template <class T>
void PartsTextureDrawer::setUniform(const std::string& name, const T& value) {
    if (!m_renderState) return;
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

void PartsTextureDrawer::setFloat(float value, const std::string& name) { setUniform(name, value); }
void PartsTextureDrawer::setInteger(int value, const std::string& name) { setUniform(name, value); }
void PartsTextureDrawer::setMatrix4f(const VRC::Mat4& value, const std::string& name) { setUniform(name, value); }

void PartsTextureDrawer::draw() {
    setFloat(m_isAlphaPick ? 1.f : 0.f, "uIsAlphaPick");
    setMatrix4f(m_model, "uModel");
    setMatrix4f(m_projection, "uProjection");
    BaseDrawer::draw();
}

void PartsTextureDrawer::configureRenderState() {
    BaseDrawer::configureRenderState();
    if (!m_texture) {
        // Every alpha pick draws without a texture; say so once, not per frame.
        if (!m_warnedNoTexture) VQE_LOGW("TextureDrawer: Note: set no Texture explictyly !!!");
        m_warnedNoTexture = true;
        return;
    }
    bindTexture("inputImageTexture", m_texture);
}

}  // namespace VQE
