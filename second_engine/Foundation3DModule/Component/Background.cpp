#include "second_engine/Foundation3DModule/Component/Background.h"

#include <vector>

#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/VertexIndexSource.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Pass.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"

namespace QuorEngine {

namespace {

const std::vector<VRC::Vec3>& quadPositions() {
    static const std::vector<VRC::Vec3> p = {{-1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f},
                                             {1.0f, 1.0f, 1.0f}};
    return p;
}
const std::vector<VRC::Vec2>& quadUvs() {
    static const std::vector<VRC::Vec2> uv = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    return uv;
}
const std::vector<unsigned short>& quadIndices() {
    static const std::vector<unsigned short> i = {0, 1, 2, 1, 3, 2};
    return i;
}
const std::vector<VRC::Vec3>& cubePositions() {
    static const std::vector<VRC::Vec3> p = {{-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},
                                             {0.5f, 0.5f, 0.5f},    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
                                             {-0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, -0.5f}};
    return p;
}
const std::vector<unsigned short>& cubeIndices() {
    static const std::vector<unsigned short> i = {1, 2, 3, 7, 1, 5, 4, 7, 6, 2, 4, 0, 1, 2};
    return i;
}

const char* kColorVertex =
    "attribute vec3 attPosition;\n"
    "void main() { gl_Position = vec4(attPosition, 1.0); }\n";
const char* kColorFragment =
    "precision mediump float;\n"
    "uniform vec3 _LE_COLOR_BACKGROUND_COLOR_;\n"
    "void main() { gl_FragColor = vec4(_LE_COLOR_BACKGROUND_COLOR_, 1.0); }\n";
const char* kTextureVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform bool isYAxisFlip;\n"
    "varying vec2 v_uv;\n"
    "void main() {\n"
    "  v_uv = isYAxisFlip ? vec2(attUV.x, 1.0 - attUV.y) : attUV;\n"
    "  gl_Position = vec4(attPosition, 1.0);\n"
    "}\n";
const char* kTextureFragment =
    "precision mediump float;\n"
    "uniform sampler2D _LE_TEXTURE_BACKGROUND_TEXTURE_;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(_LE_TEXTURE_BACKGROUND_TEXTURE_, v_uv); }\n";
const char* kSkyboxVertex =
    "attribute vec3 attPosition;\n"
    "uniform mat4 _LE_SKYBOX_MVP_;\n"
    "uniform vec3 u_FlipAxis;\n"
    "varying vec3 v_direction;\n"
    "void main() {\n"
    "  vec3 d = attPosition;\n"
    "  if (u_FlipAxis.x < 1.0) d.x = -d.x;\n"
    "  if (u_FlipAxis.y < 1.0) d.y = -d.y;\n"
    "  if (u_FlipAxis.z < 1.0) d.z = -d.z;\n"
    "  v_direction = d;\n"
    "  gl_Position = _LE_SKYBOX_MVP_ * vec4(attPosition, 1.0);\n"
    "}\n";
const char* kSkyboxFragment =
    "precision mediump float;\n"
    "uniform samplerCube _LE_SKYBOX_CUBE_TEXTURE_;\n"
    "varying vec3 v_direction;\n"
    "void main() { gl_FragColor = textureCube(_LE_SKYBOX_CUBE_TEXTURE_, v_direction); }\n";

VRC::Vec3 rgb(const VRC::Color& c) { return VRC::Vec3(c.r, c.g, c.b); }

// The pass's texture state of that name, created when missing or of another kind.
void bindTexture(Pass* pass, const char* name, VRC::Texture* texture) {
    VRC::Uniform* u = pass->getUniform(name);
    auto* state = dynamic_cast<VRC::TextureState*>(u);
    if (!state) {
        if (u) pass->removeUniform(name);
        state = VRC::TextureState::create(texture, name);
        pass->addUniform(state);
    }
    state->setTexture(texture);
}

template <class T>
void setUniform(Pass* pass, const char* name, const T& value) {
    if (VRC::ShaderUniform* u = pass->getShaderUniform(name))
        u->setData(value);
    else
        pass->addUniform(VRC::ShaderUniform::create(name, value));
}

bool ensureGeometry(VRC::SharePtr<VRC::VertexIndexSource>& geometry, const RenderContext& context,
                    const std::vector<VRC::Vec3>& positions, const std::vector<unsigned short>& indices,
                    const std::vector<VRC::Vec2>& uvs) {
    if (geometry) return true;
    VRC::VertexIndexSourceManager* manager = context.renderEngine->getVertexIndexSourceManager();
    if (!manager) return false;
    geometry = manager->createVertexIndexSource(positions, indices, uvs, {}, {});
    if (!geometry) return false;
    geometry->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    return true;
}

}  // namespace

Background::~Background() = default;

Pass* Background::getPass() const {
    VRC::Technique* technique = m_material ? m_material->getCurrentTechnique() : nullptr;
    return technique ? static_cast<Pass*>(technique->getRenderState(0)) : nullptr;
}

Pass* Background::createMaterial(const RenderContext& context, const char* programName, const char* vertex,
                                 const char* fragment) {
    VRC::ProgramManager* programs = context.renderEngine->getProgramManager();
    if (!programs) return nullptr;
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(programName, vertex, fragment);
    if (!program) return nullptr;
    VRC::SharePtr<Pass> pass(new Pass());
    pass->m_program = program;
    VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
    technique->addRenderState(pass.get());
    m_material = new VRC::Material();
    m_material->addTechnique(technique.get());
    return pass.get();
}

void Background::draw(const RenderContext& context) {
    Pass* pass = getPass();
    if (!pass || !m_geometry) return;
    RenderData data;
    data.context = &context;
    pass->apply(data);
    VRC::RenderCommand command(pass, m_geometry.get(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

void Background::onRender(const RenderContext& context) {
    if (!context.renderEngine) return;
    if (!m_initialised) {
        if (!init(context)) return;
        m_initialised = true;
    }
    draw(context);
}

bool ColorBackground::init(const RenderContext& context) {
    if (Pass* pass = getPass()) {
        setUniform(pass, "_LE_COLOR_BACKGROUND_COLOR_", rgb(m_color));
    } else {
        pass = createMaterial(context, "_LE_COLOR_BACKGROUND_PROGRAM_", kColorVertex, kColorFragment);
        if (!pass) return false;
        pass->m_graphicsState.m_faceMode = VRC::RFM_FRONT;
        pass->addUniform(VRC::ShaderUniform::create("_LE_COLOR_BACKGROUND_COLOR_", rgb(m_color)));
    }
    return ensureGeometry(m_geometry, context, quadPositions(), quadIndices(), {});
}

Component* ColorBackground::clone() {
    auto* copy = QuorRegistry::create<ColorBackground>();
    if (copy) copy->setColor(m_color);
    return copy;
}

bool TextureBackground::init(const RenderContext& context) {
    Pass* pass = getPass();
    if (!pass) {
        pass = createMaterial(context, "_LE_TEXTURE_BACKGROUND_PROGRAM_", kTextureVertex, kTextureFragment);
        if (!pass) return false;
        pass->m_graphicsState.m_faceMode = VRC::RFM_FRONT;
    }
    bindTexture(pass, "_LE_TEXTURE_BACKGROUND_TEXTURE_", m_texture.get());
    setUniform(pass, "isYAxisFlip", m_yAxisFlip);
    return ensureGeometry(m_geometry, context, quadPositions(), quadIndices(), quadUvs());
}

Component* TextureBackground::clone() {
    auto* copy = QuorRegistry::create<TextureBackground>();
    if (!copy) return nullptr;
    copy->setTexture(m_texture.get());
    copy->setYAxisFlip(m_yAxisFlip);
    return copy;
}

bool SkyboxBackground::init(const RenderContext& context) {
    Pass* pass = getPass();
    if (pass) {
        bindTexture(pass, "_LE_SKYBOX_CUBE_TEXTURE_", m_cubeTexture.get());
        if (!pass->getUniform("u_FlipAxis"))
            pass->addUniform(VRC::ShaderUniform::create("u_FlipAxis", VRC::Vec3(1.0f, 1.0f, 1.0f)));
    } else {
        pass = createMaterial(context, "_LE_SKYBOX_PROGRAM_", kSkyboxVertex, kSkyboxFragment);
        if (!pass) return false;
        pass->m_graphicsState.m_blend = true;
        pass->m_graphicsState.m_srcBlend = VRC::BF_ONE;
        pass->m_graphicsState.m_dstBlend = VRC::BF_ONE_MINUS_SRC_ALPHA;
        bindTexture(pass, "_LE_SKYBOX_CUBE_TEXTURE_", m_cubeTexture.get());
        pass->addUniform(VRC::ShaderUniform::create("_LE_SKYBOX_MVP_", VRC::Mat4::IDENTITY));
        pass->addUniform(VRC::ShaderUniform::create("u_FlipAxis", VRC::Vec3(1.0f, 1.0f, 1.0f)));
    }
    if (m_entity) {
        auto* material = m_entity->getComponent<MaterialComponent>();
        if (!material) material = m_entity->addComponent<MaterialComponent>();
        if (material && material->getMaterial() != m_material.get()) material->setMaterial(m_material.get());
    }
    return ensureGeometry(m_geometry, context, cubePositions(), cubeIndices(), {});
}

void SkyboxBackground::onRender(const RenderContext& context) {
    if (!context.renderEngine) return;
    if (!m_initialised) {
        if (!init(context)) return;
        m_initialised = true;
    }
    Pass* pass = getPass();
    if (!pass) return;
    VRC::Mat4 mvp = VRC::Mat4::IDENTITY;
    if (Camera* camera = context.camera) {
        const VRC::Mat4 projection = VRC::Mat4::perspective(
            camera->getFovy(), camera->getAspectRatio() * camera->getViewportRatio(), 0.1f, 1.0f);
        VRC::Quat orientation;
        if (camera->getEntity()) orientation = camera->getEntity()->getTransform().getWorldOrientation();
        // Rotation only: the sky turns with the camera but never comes nearer.
        VRC::Mat4 view = VRC::Mat4::transform(VRC::Vec3(), VRC::Vec3(1.0f, 1.0f, 1.0f), orientation);
        view.inverse();
        mvp = projection * view;
    }
    setUniform(pass, "_LE_SKYBOX_MVP_", mvp);
    draw(context);
}

Component* SkyboxBackground::clone() {
    auto* copy = QuorRegistry::create<SkyboxBackground>();
    if (copy) copy->setCubeTexture(m_cubeTexture.get());
    return copy;
}

void BackgroundSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getBaseClassType() == Background::classTypeStatic())
        m_backgrounds.add(static_cast<Background*>(component));
}

void BackgroundSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getBaseClassType() == Background::classTypeStatic())
        m_backgrounds.remove(static_cast<Background*>(component));
}

void BackgroundSystem::onRender(unsigned int layer, const RenderContext& context) {
    m_backgrounds.forEach([&](Background* b) {
        if (b->isActiveOn(layer)) b->onRender(context);
    });
}

}  // namespace QuorEngine
