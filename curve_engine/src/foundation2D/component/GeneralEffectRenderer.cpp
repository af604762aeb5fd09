#include "curve_engine/src/foundation2D/component/GeneralEffectRenderer.h"

#include <algorithm>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/util/file/FileUtil.h"

namespace CurveEngine {

namespace {

// The sprite binding that computes the same frame value, or none (value and colour).
int spriteBindingOf(GeneralEffectUniformAutoBinding::AutoBindingType type) {
    using G = GeneralEffectUniformAutoBinding;
    using S = UniformAutoBinding2D;
    switch (type) {
        case G::RENDER_WIDTH: return S::RENDER_WIDTH;
        case G::RENDER_HEIGHT: return S::RENDER_HEIGHT;
        case G::CAMERA_WORLD_POS: return S::CAMERA_WORLD_POS;
        case G::CAMERA_NEAR_FAR: return S::CAMERA_NEAR_FAR;
        case G::MODEL_MATRIX: return S::MODEL_MATRIX;
        case G::MODEL_VIEW_MATRIX: return S::MODEL_VIEW_MATRIX;
        case G::MODEL_VIEW_PROJECTION_MATRIX: return S::MODEL_VIEW_PROJECTION_MATRIX;
        case G::VIEW_MATRIX: return S::VIEW_MATRIX;
        case G::INV_VIEW_MATRIX: return S::INV_VIEW_MATRIX;
        case G::PROJECTION_MATRIX: return S::PROJECTION_MATRIX;
        case G::NORMAL_MATRIX: return S::NORMAL_MATRIX;
        case G::NORMAL_WORLD_MATRIX: return S::NORMAL_WORLD_MATRIX;
        default: return 0;
    }
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Texture-state modes from script numbers; false (and a line) for unknown ones.
bool validModes(const char* op, int f1, int f2, int f3, int w1, int w2, int w3) {
    if (inRange(f1, 1, 8) && inRange(f2, 1, 8) && inRange(f3, 1, 8) && inRange(w1, 1, 3) && inRange(w2, 1, 3) &&
        inRange(w3, 1, 3))
        return true;
    VQE_LOGE("GeneralEffectPass::%s: unknown filter or wrap mode, refused.", op);
    return false;
}

VRC::TextureState* textureStateOf(VRC::RenderState* state, const char* name) {
    VRC::TextureState* ts = state->getTextureState(name);
    if (!ts) {
        ts = VRC::TextureState::create(nullptr, name);
        state->addUniform(ts);
    }
    return ts;
}

void setModes(VRC::TextureState* ts, int f1, int f2, int f3, int w1, int w2, int w3) {
    ts->setFilterMode(static_cast<VRC::FilterMode>(f1), static_cast<VRC::FilterMode>(f2),
                      static_cast<VRC::FilterMode>(f3));
    ts->setWrapMode(static_cast<VRC::WrapMode>(w1), static_cast<VRC::WrapMode>(w2), static_cast<VRC::WrapMode>(w3));
}

VRC::BufferUsage usageOf(int usage) {
    switch (usage) {
        case VRC::BU_DYNAMIC:
        case VRC::BU_DYNAMIC_WRITE_ONLY:
        case VRC::BU_STREAM: return static_cast<VRC::BufferUsage>(usage);
        default: return VRC::BU_STATIC;
    }
}

// A whole file as text; empty when it has no data.
std::string readText(const char* path) {
    int size = 0;
    unsigned char* data = VRC::FileUtil::readFileData(path, size, true);
    std::string text;
    if (data && size > 0) text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    delete[] data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

// ------------------------------------------------------------ auto-bindings

namespace {

VRC::DataType dataKindOf(GeneralEffectUniformAutoBinding::AutoBindingType type) {
    using G = GeneralEffectUniformAutoBinding;
    switch (type) {
        case G::RENDER_WIDTH:
        case G::RENDER_HEIGHT:
        case G::RENDER_VALUE: return VRC::DT_FLOAT;
        case G::CAMERA_WORLD_POS: return VRC::DT_FLOAT3;
        case G::CAMERA_NEAR_FAR: return VRC::DT_FLOAT2;
        case G::RENDER_COLOR: return VRC::DT_FLOAT4;
        case G::NORMAL_MATRIX:
        case G::NORMAL_WORLD_MATRIX: return VRC::DT_MAT3;
        default: return type >= G::MODEL_MATRIX && type <= G::PROJECTION_MATRIX ? VRC::DT_MAT4 : VRC::DT_NONE;
    }
}

}  // namespace

GeneralEffectUniformAutoBinding* GeneralEffectUniformAutoBinding::create(const VRC::Name& name,
                                                                         AutoBindingType type) {
    return new GeneralEffectUniformAutoBinding(name.getName(), type);
}

GeneralEffectUniformAutoBinding::GeneralEffectUniformAutoBinding(const std::string& name, AutoBindingType type)
    : VRC::ShaderUniform(name, dataKindOf(type)), m_autoBindingType(type) {
    m_dynamic = true;
    if (const int sprite = spriteBindingOf(type)) {
        m_source = UniformAutoBinding2D::create(name, static_cast<UniformAutoBinding2D::BindingType>(sprite));
        m_source->cloneData(this);
    } else if (type == RENDER_VALUE) {
        setData(0.0f);
    } else if (type == RENDER_COLOR) {
        setData(VRC::Vec4());
    }
}

GeneralEffectUniformAutoBinding::~GeneralEffectUniformAutoBinding() = default;

GeneralEffectUniformAutoBinding* GeneralEffectUniformAutoBinding::clone() {
    auto* copy = new GeneralEffectUniformAutoBinding(getName(), m_autoBindingType);
    if (getData()) cloneData(copy);
    return copy;
}

void GeneralEffectUniformAutoBinding::update(const GeneralEffectRenderData* data) {
    if (!data) return;
    if (m_autoBindingType == RENDER_VALUE) {
        setData(data->m_value);
    } else if (m_autoBindingType == RENDER_COLOR) {
        const VRC::Color& c = data->m_color;
        setData(VRC::Vec4(c.r, c.g, c.b, c.a));
    } else if (m_source) {
        RenderContext2D context = data->m_context;
        context.pipeline = data->m_pipeline;
        m_source->bind(RenderData2D{context, data->m_model});
        m_source->cloneData(this);
    }
}

// ------------------------------------------------------------ pass

GeneralEffectPass::GeneralEffectPass(const std::string& name) : m_state(new VRC::RenderState(name)) {
    m_state->m_graphicsState.m_blend = true;
    m_state->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                              VRC::BF_ONE_MINUS_SRC_ALPHA);
}

GeneralEffectPass::~GeneralEffectPass() = default;

const std::string& GeneralEffectPass::getName() const { return m_state->getName(); }

void GeneralEffectPass::setShaderSource(const char* vertex, const char* fragment) {
    m_vertexSource = vertex ? vertex : "";
    m_fragmentSource = fragment ? fragment : "";
    m_dirty = true;
}

void GeneralEffectPass::setShaderFilePath(const char* vertexPath, const char* fragmentPath) {
    const std::string vertex = readText(vertexPath);
    if (vertex.empty()) {
        VQE_LOGE("%s %d readFileData(%s) dataLen<=0.", "setShaderFilePath", __LINE__, vertexPath ? vertexPath : "");
        return;
    }
    const std::string fragment = readText(fragmentPath);
    if (fragment.empty()) {
        VQE_LOGE("%s %d readFileData(%s) dataLen<=0.", "setShaderFilePath", __LINE__,
                 fragmentPath ? fragmentPath : "");
        return;
    }
    setShaderSource(vertex.c_str(), fragment.c_str());
}

void GeneralEffectPass::setBlendFunc(bool enable, int srcFactor, int dstFactor) {
    if (!inRange(srcFactor, 0, 9) || !inRange(dstFactor, 0, 9)) {
        VQE_LOGE("GeneralEffectPass::setBlendFunc: unknown blend factor %d or %d, refused.", srcFactor, dstFactor);
        return;
    }
    const auto src = static_cast<VRC::BlendFactor>(srcFactor), dst = static_cast<VRC::BlendFactor>(dstFactor);
    m_state->m_graphicsState.m_blend = enable;
    m_state->m_graphicsState.setBlendSeparate(src, dst, src, dst);
}

template <class T>
void GeneralEffectPass::setUniform(const char* name, const T& value) {
    if (!name) return;
    if (VRC::ShaderUniform* u = m_state->getShaderUniform(name))
        u->setData(value);
    else
        m_state->addUniform(VRC::ShaderUniform::create(name, value));
}

void GeneralEffectPass::setUniformBool(const char* name, bool value) { setUniform(name, value); }
void GeneralEffectPass::setUniformInt(const char* name, int value) { setUniform(name, value); }
void GeneralEffectPass::setUniformFloat(const char* name, float value) { setUniform(name, value); }
void GeneralEffectPass::setUniformVec2(const char* name, const VRC::Vec2& value) { setUniform(name, value); }
void GeneralEffectPass::setUniformVec3(const char* name, const VRC::Vec3& value) { setUniform(name, value); }
void GeneralEffectPass::setUniformVec4(const char* name, const VRC::Vec4& value) { setUniform(name, value); }
void GeneralEffectPass::setUniformMat3(const char* name, const VRC::Mat3& value) { setUniform(name, value); }
void GeneralEffectPass::setUniformMat4(const char* name, const VRC::Mat4& value) { setUniform(name, value); }
void GeneralEffectPass::setUniformIntArray(const char* name, const std::vector<int>& v) { setUniform(name, v); }
void GeneralEffectPass::setUniformFloatArray(const char* name, const std::vector<float>& v) { setUniform(name, v); }
void GeneralEffectPass::setUniformVec2Array(const char* name, const std::vector<VRC::Vec2>& v) {
    setUniform(name, v);
}
void GeneralEffectPass::setUniformVec3Array(const char* name, const std::vector<VRC::Vec3>& v) {
    setUniform(name, v);
}
void GeneralEffectPass::setUniformVec4Array(const char* name, const std::vector<VRC::Vec4>& v) {
    setUniform(name, v);
}
void GeneralEffectPass::setUniformMat3Array(const char* name, const std::vector<VRC::Mat3>& v) {
    setUniform(name, v);
}
void GeneralEffectPass::setUniformMat4Array(const char* name, const std::vector<VRC::Mat4>& v) {
    setUniform(name, v);
}

void GeneralEffectPass::setUniformTexture(const char* name, VRC::Texture* texture, int f1, int f2, int f3, int w1,
                                          int w2, int w3) {
    if (!name || !validModes("setUniformTexture", f1, f2, f3, w1, w2, w3)) return;
    VRC::TextureState* ts = textureStateOf(m_state.get(), name);
    ts->setTexture(texture);
    setModes(ts, f1, f2, f3, w1, w2, w3);
}

void GeneralEffectPass::setUniformRenderTexture(const char* name, unsigned renderTargetId, int f1, int f2, int f3,
                                                int w1, int w2, int w3) {
    if (!name || !validModes("setUniformRenderTexture", f1, f2, f3, w1, w2, w3)) return;
    setModes(textureStateOf(m_state.get(), name), f1, f2, f3, w1, w2, w3);
    m_renderTextures[name] = renderTargetId;
}

bool GeneralEffectPass::addUniformType(const char* name, int type) {
    if (type > GeneralEffectUniformAutoBinding::kMaxType) return false;
    if (!name || m_state->getUniform(name)) return true;
    VRC::SharePtr<GeneralEffectUniformAutoBinding> binding(GeneralEffectUniformAutoBinding::create(
        VRC::Name(name), static_cast<GeneralEffectUniformAutoBinding::AutoBindingType>(type)));
    m_state->addUniform(binding.get());
    m_autoBindings.push_back(binding);
    return true;
}

void GeneralEffectPass::updateAutoBindingUniforms(const GeneralEffectRenderData* data) {
    for (const auto& b : m_autoBindings) b->update(data);
}

void GeneralEffectPass::removeUniform(const char* name) {
    if (!name) return;
    m_state->removeUniform(name);
    m_renderTextures.erase(name);
}

void GeneralEffectPass::clearUniforms() {
    m_state->clearUniforms();
    m_renderTextures.clear();
}

// ------------------------------------------------------------ attr, draw, technique

GeneralEffectAttr::GeneralEffectAttr() : m_renderObject(new VRC::RenderObject()) {
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
}

GeneralEffectAttr::~GeneralEffectAttr() = default;

void GeneralEffectAttr::setAttributeArray(const char* name, const std::vector<VRC::Vec2>& data, int usage) {
    if (!name) return;
    m_renderObject->setAttributeArray(name, data, usageOf(usage));
    m_vertexCount = static_cast<int>(data.size());
}

void GeneralEffectAttr::setAttributeArray(const char* name, const std::vector<VRC::Vec3>& data, int usage) {
    if (!name) return;
    m_renderObject->setAttributeArray(name, data, usageOf(usage));
    m_vertexCount = static_cast<int>(data.size());
}

void GeneralEffectAttr::setAttributeArray(const char* name, const std::vector<VRC::Vec4>& data, int usage) {
    if (!name) return;
    m_renderObject->setAttributeArray(name, data, usageOf(usage));
    m_vertexCount = static_cast<int>(data.size());
}

void GeneralEffectAttr::setIndexArray(const std::vector<unsigned int>& data, int usage) {
    m_renderObject->setIndexArray(data, usageOf(usage));
}

void GeneralEffectAttr::setIndexArray(const std::vector<unsigned short>& data, int usage) {
    m_renderObject->setIndexArray(data, usageOf(usage));
}

void GeneralEffectAttr::setBeginMode(int mode) {
    m_renderObject->setBeginMode(inRange(mode, 0, 6) ? static_cast<VRC::BeginMode>(mode) : VRC::BM_POINTS);
}

GeneralEffectDraw::GeneralEffectDraw(const std::string& name, unsigned renderTargetId)
    : m_pass(new GeneralEffectPass(name + "_pass")),
      m_attr(new GeneralEffectAttr()),
      m_renderTargetId(renderTargetId),
      m_name(name) {}

GeneralEffectDraw::~GeneralEffectDraw() = default;

GeneralEffectTechnique::~GeneralEffectTechnique() = default;

GeneralEffectDraw* GeneralEffectTechnique::addDraw(const char* name, unsigned renderTargetId) {
    const std::string key = name ? name : "";
    if (GeneralEffectDraw* d = getDraw(key.c_str())) return d;
    m_draws.emplace_back(new GeneralEffectDraw(key, renderTargetId));
    return m_draws.back().get();
}

GeneralEffectDraw* GeneralEffectTechnique::getDraw(const char* name) const {
    const std::string key = name ? name : "";
    for (const auto& d : m_draws)
        if (d->getName() == key) return d.get();
    return nullptr;
}

void GeneralEffectTechnique::removeDraw(const char* name) {
    const std::string key = name ? name : "";
    auto it = std::find_if(m_draws.begin(), m_draws.end(), [&](const auto& d) { return d->getName() == key; });
    if (it != m_draws.end()) m_draws.erase(it);
}

// ------------------------------------------------------------ off-screen pipelines

GeneralEffectRenderPipeline::GeneralEffectRenderPipeline(unsigned width, unsigned height, int pixelFormat, bool depth)
    : m_dirty(true),
      m_depth(depth),
      m_sizeMode(0),
      m_width(width),
      m_height(height),
      m_pixelFormat(pixelFormat),
      m_originViewport(0, 0, static_cast<int>(width), static_cast<int>(height)) {}

GeneralEffectRenderPipeline::GeneralEffectRenderPipeline(const VRC::Vec2& scale, int pixelFormat, bool depth)
    : m_dirty(false),
      m_depth(depth),
      m_sizeMode(1),
      m_width(0),
      m_height(0),
      m_pixelFormat(pixelFormat),
      m_scale(scale) {}

GeneralEffectRenderPipeline::~GeneralEffectRenderPipeline() = default;

void GeneralEffectRenderPipeline::setOriginViewport(const VRC::Viewport& viewport) {
    if (m_sizeMode != 1 || viewport == m_originViewport) return;
    m_originViewport = viewport;
    const double w = static_cast<double>(m_scale.x) * viewport.m_width;
    const double h = static_cast<double>(m_scale.y) * viewport.m_height;
    m_width = w > 0 ? static_cast<unsigned>(w) : 0u;
    m_height = h > 0 ? static_cast<unsigned>(h) : 0u;
    m_dirty = true;
}

void GeneralEffectRenderPipeline::applyClearValues() {
    VRC::RenderTarget* colour = m_pipeline->m_colorTarget.get();
    if (!colour) return;
    colour->m_clearColor = m_clearColor;
    colour->m_clearMask = m_clearType & 1u;
    VRC::RenderTarget* depth = m_pipeline->m_depthStencilTarget.get();
    if (m_depth && depth) {
        colour->m_clearDepth = m_clearDepth;
        depth->m_clearDepth = m_clearDepth;
        colour->m_clearMask = m_clearType & 3u;
    }
}

VRC::RenderPipelineSingleAtt* GeneralEffectRenderPipeline::getRenderPipeline(VRC::RenderEngine* engine) {
    if (!m_dirty) {
        if (m_pipeline) applyClearValues();
        return m_pipeline.get();
    }
    if (!engine) return nullptr;
    m_pipeline = nullptr;
    m_dirty = false;
    // A zero-area texture cannot be made: nothing is built until the size changes.
    if (m_width == 0 || m_height == 0) return nullptr;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    VRC::SharePtr<VRC::Texture> texture(engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, m_width, m_height, 0, static_cast<VRC::PixelFormat>(m_pixelFormat), nullptr, false));
    if (!texture) {
        VQE_LOGE("GeneralEffectRenderPipeline: no %ux%u texture of format %d.", m_width, m_height, m_pixelFormat);
        return nullptr;
    }
    pipeline->m_colorTarget = engine->createTextureTarget("", texture.get(), true, VRC::Color(0.0f, 0.0f, 0.0f, 0.0f));
    if (!pipeline->m_colorTarget) return nullptr;
    if (m_depth) {
        VRC::TargetSetting setting;
        setting.width = m_width;
        setting.height = m_height;
        setting.depthFormat = VRC::DEPTH_24_STENCIL_8;
        pipeline->m_depthStencilTarget = engine->createDepthStencilTarget("", setting);
    }
    pipeline->m_viewport = m_originViewport;
    m_pipeline = pipeline;
    applyClearValues();
    return m_pipeline.get();
}

// ------------------------------------------------------------ renderer

GeneralEffectRenderer::GeneralEffectRenderer() : m_renderData(new GeneralEffectRenderData()) {}

GeneralEffectRenderer::~GeneralEffectRenderer() = default;

GeneralEffectTechnique* GeneralEffectRenderer::addTechnique(const char* name) {
    const std::string key = name ? name : "";
    auto& slot = m_techniques[key];
    if (!slot) slot = new GeneralEffectTechnique(key);
    return slot.get();
}

GeneralEffectTechnique* GeneralEffectRenderer::getTechnique(const char* name) const {
    auto it = m_techniques.find(name ? name : "");
    return it == m_techniques.end() ? nullptr : it->second.get();
}

void GeneralEffectRenderer::removeTechnique(const char* name) { m_techniques.erase(name ? name : ""); }

GeneralEffectTechnique* GeneralEffectRenderer::getActiveTechnique() const {
    return getTechnique(m_activeTechnique.c_str());
}

void GeneralEffectRenderer::addRenderPipeline(unsigned id, unsigned width, unsigned height, int pixelFormat,
                                              bool depth) {
    m_pipelines[id] = new GeneralEffectRenderPipeline(width, height, pixelFormat, depth);
}

void GeneralEffectRenderer::addScreenRenderPipeline(unsigned id, const VRC::Vec2& scale, int pixelFormat,
                                                    bool depth) {
    m_pipelines[id] = new GeneralEffectRenderPipeline(scale, pixelFormat, depth);
}

GeneralEffectRenderPipeline* GeneralEffectRenderer::getRenderPipeline(unsigned id) { return m_pipelines[id].get(); }

int GeneralEffectRenderer::getZOrder() const {
    return (m_entity ? m_entity->getInheriteOrderInLayer() : 0) + static_cast<int>(m_zOrder);
}

void GeneralEffectRenderer::setBoundingBoxVerts(const std::vector<VRC::Vec2>& verts) {
    if (verts.size() < 4) {
        VQE_LOGD("bbox vertices size < 4");
        return;
    }
    m_boundingBoxVerts = verts;
    m_boundingBoxDirty = true;
}

const VRC::Box2D& GeneralEffectRenderer::getBoundingbox() {
    if (m_boundingBoxDirty) {
        m_boundingBox = VRC::Box2D();
        for (const VRC::Vec2& v : m_boundingBoxVerts) m_boundingBox.merge(v);
        m_boundingBoxDirty = false;
    }
    return m_boundingBox;
}

void GeneralEffectRenderer::onRender(const RenderContext2D& context) {
    GeneralEffectTechnique* technique = getActiveTechnique();
    if (!technique || !context.renderEngine) return;
    m_renderData->m_context = context;
    Transform2D* transform = getTransform();
    m_renderData->m_model = transform ? transform->getWorldMatrix() : VRC::Mat4::IDENTITY;
    // The draws are held while they run: a program build never reaches scripts,
    // but the list must not change under the walk.
    const std::vector<VRC::SharePtr<GeneralEffectDraw>> draws = technique->getDraws();
    for (const auto& draw : draws) {
        if (!draw->isEnable()) continue;
        GeneralEffectRenderData data = *m_renderData;
        if (context.pipeline)
            for (auto& entry : m_pipelines)
                if (entry.second) entry.second->setOriginViewport(context.pipeline->m_viewport);
        VRC::RenderPipeline* target = context.pipeline;
        if (draw->getRenderTargetId() != 0) {
            GeneralEffectRenderPipeline* own = getRenderPipeline(draw->getRenderTargetId());
            target = own ? own->getRenderPipeline(context.renderEngine) : nullptr;
        }
        if (!target) {
            VQE_LOGE("GeneralEffectRenderer::%s(%d) pipeline is not valid, skip this drawcall.", "onRender",
                     __LINE__);
            continue;
        }
        data.m_pipeline = target;
        GeneralEffectPass* pass = draw->getPass();
        VRC::RenderState* state = pass->getRenderState();
        if (pass->isDirty()) {
            if (VRC::ProgramManager* programs = context.renderEngine->getProgramManager())
                state->m_program = programs->createProgram(pass->getName(), pass->getVertexSource(),
                                                           pass->getFragmentSource());
            pass->setDirty(false);
        }
        pass->updateAutoBindingUniforms(&data);
        GeneralEffectAttr* attr = draw->getAttr();
        if (attr->getVertexCount() == 0) {
            VQE_LOGE("GeneralEffectRenderer::%s(%d) attribute is not valid, skip this drawcall.", "onRender",
                     __LINE__);
            continue;
        }
        for (const auto& sampler : pass->getRenderTextures()) {
            VRC::TextureState* ts = state->getTextureState(sampler.first);
            auto it = m_pipelines.find(sampler.second);
            if (!ts || it == m_pipelines.end() || !it->second) continue;
            VRC::RenderPipelineSingleAtt* source = it->second->getRenderPipeline(context.renderEngine);
            if (!source || !source->m_colorTarget) continue;
            // Reading the texture a draw renders into is undefined in GL.
            if (source == target) {
                VQE_LOGE("GeneralEffectRenderer::onRender: draw %s samples its own target through %s; the sampler "
                         "gets no texture.",
                         draw->getName().c_str(), sampler.first.c_str());
                ts->setTexture(nullptr);
                continue;
            }
            ts->setTexture(source->getTexture(VRC::RenderPipeline::ATTACHMENT_COLOR0));
        }
        VRC::RenderCommand command(state, attr->getRenderObject(), target);
        context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    }
}

}  // namespace CurveEngine
