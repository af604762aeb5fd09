#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"

#include <algorithm>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {
bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }
}  // namespace

MakeupBaseV2Filter::MakeupBaseV2Filter() : m_renderState(new VRC::RenderState("")), m_renderObject(new VRC::RenderObject()) {}

MakeupBaseV2Filter::~MakeupBaseV2Filter() = default;

bool MakeupBaseV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                              const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    bool drew = false;
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    for (int i = 0; i < n; ++i) drew = draw(frame, param, faces[static_cast<size_t>(i)].get(), buffer, i) || drew;
    return drew;
}

void MakeupBaseV2Filter::setIntensity(float& value) {
    m_intensity = value;
    updateFloat(value, "intensity");
}

void MakeupBaseV2Filter::setIntensityMap(const std::map<std::string, float>& values) {
    for (const auto& entry : values) m_intensityMap[entry.first] = entry.second;
    m_hasIntensityMap = true;
}

void MakeupBaseV2Filter::setActiveIntensity(const std::string& name, float value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeIntensityMap[name] = value;
}

void MakeupBaseV2Filter::setOpacity(const std::string& name, const std::vector<float>& values) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opacityMap[name] = values;
}

void MakeupBaseV2Filter::setExclusive(const std::string& name, bool flag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exclusiveMap[name] = flag;
}

void MakeupBaseV2Filter::clearExclusive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exclusiveMap.clear();
}

void MakeupBaseV2Filter::setFirstTexture(const VRC::SharePtr<VRC::Texture>& texture) { m_firstTexture = texture; }

bool MakeupBaseV2Filter::play() {
    for (auto& entry : m_sequenceProcessors)
        if (entry.second) entry.second->setResume(1);
    m_isPlay = true;
    return true;
}

bool MakeupBaseV2Filter::playClip(float loops) {
    for (auto& entry : m_sequenceProcessors)
        if (entry.second) entry.second->setPlay(loops);
    m_isPlay = true;
    return true;
}

bool MakeupBaseV2Filter::playClipFromTo(int from, int to, float loops, bool reverse) {
    for (auto& entry : m_sequenceProcessors) {
        if (auto* images = dynamic_cast<ImageProcessor*>(entry.second.get())) images->playFromTo(from, to, loops, reverse);
    }
    m_isPlay = true;
    return true;
}

bool MakeupBaseV2Filter::pause() {
    m_isPlay = false;
    for (auto& entry : m_sequenceProcessors)
        if (entry.second) entry.second->setPause(1);
    return true;
}

bool MakeupBaseV2Filter::seek(int resourceType, unsigned frame) {
    auto it = m_sequenceProcessors.find(static_cast<MakeupV2::ResourcesType>(resourceType));
    if (it == m_sequenceProcessors.end() || !it->second) return false;
    it->second->gotoFrame(static_cast<int32_t>(frame));
    return true;
}

bool MakeupBaseV2Filter::show() {
    m_isShow = true;
    for (auto& entry : m_sequenceProcessors)
        if (entry.second) entry.second->setAppear(true);
    return true;
}

bool MakeupBaseV2Filter::hide() {
    m_isShow = false;
    for (auto& entry : m_sequenceProcessors)
        if (entry.second) entry.second->setAppear(false);
    return true;
}

bool MakeupBaseV2Filter::setHideWhenPlayEnd(bool hide) {
    for (auto& entry : m_sequenceProcessors)
        if (entry.second) entry.second->setHideWhenPlayEnd(hide);
    return true;
}

void MakeupBaseV2Filter::updateFloat(float value, const char* name) {
    if (!m_renderState || !name) {
        VQE_LOGI("Can not update %p:%s value", static_cast<void*>(this), name ? name : "");
        return;
    }
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

float MakeupBaseV2Filter::getFloat(const char* name) {
    if (!m_renderState || !name) return 0.f;
    VRC::ShaderUniform* u = m_renderState->getShaderUniform(name);
    if (!u || u->getType() != VRC::DT_FLOAT || !u->getData()) return 0.f;
    return *static_cast<const float*>(u->getData());
}

void MakeupBaseV2Filter::attachMakeupSharedObject(VRC::RenderEngine* engine, FaceBaseV2Param* standardFace,
                                                  const std::string& resourcePath, BackgroundV2Filter* background) {
    m_renderEngine = engine;
    m_standardFace = standardFace;
    m_resourcePath = resourcePath;
    m_background = background;
}

void MakeupBaseV2Filter::setSequenceProcessor(MakeupV2::ResourcesType type, ImageBaseProcessor* processor) {
    m_sequenceProcessors[type] = processor;
}

ImageBaseProcessor* MakeupBaseV2Filter::getSequenceProcessor(MakeupV2::ResourcesType type) const {
    auto it = m_sequenceProcessors.find(type);
    return it == m_sequenceProcessors.end() ? nullptr : it->second.get();
}

VRC::SharePtr<VRC::Texture> MakeupBaseV2Filter::createEmptyTexture(int width, int height, const std::string& name,
                                                                   bool fromPool) {
    VRC::TextureManager* textures = m_renderEngine ? m_renderEngine->getTextureManager() : nullptr;
    if (!textures || width <= 0 || height <= 0) return nullptr;
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    if (fromPool) {
        VRC::SharePtr<VRC::Texture> t(textures->fetchTextureFromPool(name, VRC::TT_2D, w, h, 0, false, VRC::PF_RGBA8, false));
        if (t) t->addOccupy();
        return t;
    }
    return VRC::SharePtr<VRC::Texture>(textures->createTexture(name, VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false));
}

VRC::SharePtr<VRC::RenderCommand> MakeupBaseV2Filter::createRenderCmd(
    const VRC::Viewport& viewport, const std::string& name, VRC::SharePtr<VRC::Texture>& target,
    const VRC::SharePtr<VRC::VertexIndexSource>& mesh, const std::string& vertexSource,
    const std::string& fragmentSource, bool fromPool) {
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs) return nullptr;
    if (!target) target = createEmptyTexture(static_cast<int>(viewport.m_width), static_cast<int>(viewport.m_height),
                                             name + "_texture", fromPool);
    if (!target) return nullptr;

    VRC::SharePtr<VRC::RenderTarget> colour(
        m_renderEngine->createTextureTarget(name + "_dst", target.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    if (!colour) return nullptr;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = colour;
    pipeline->m_viewport = viewport;

    const std::string programName = name + "_program";
    VRC::SharePtr<VRC::Program> program = programs->getProgram(programName);
    if (!program) {
        program = programs->createProgram(programName, vertexSource, fragmentSource);
        if (!program) return nullptr;
        programs->addProgram(program);
    }
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_graphicsState.m_blend = false;
    state->m_program = program;
    return VRC::SharePtr<VRC::RenderCommand>(new VRC::RenderCommand(state.get(), mesh.get(), pipeline.get()));
}

void MakeupBaseV2Filter::addSampler(VRC::RenderCommand& command, const std::string& name,
                                    const VRC::SharePtr<VRC::Texture>& texture) {
    if (!command.m_renderState) return;
    if (VRC::TextureState* binding = command.m_renderState->getTextureState(name)) {
        binding->setTexture(texture.get());
        return;
    }
    command.m_renderState->addUniform(VRC::TextureState::create(texture.get(), name));
}

void MakeupBaseV2Filter::addUniform(VRC::RenderCommand& command, const std::string& name, const VRC::Mat4& value) {
    if (!command.m_renderState) return;
    if (VRC::ShaderUniform* u = command.m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    command.m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

void MakeupBaseV2Filter::updateOpacityAttr(const std::string& key, int faceCount, int verticesPerFace,
                                           std::vector<float>& out, int outCount) {
    auto it = m_opacityMap.find(key);
    if (it == m_opacityMap.end()) {
        out.assign(static_cast<size_t>(std::max(outCount, 0)), 1.0f);
        return;
    }
    const int faces = std::max(faceCount, 0);
    const int perFace = std::max(verticesPerFace, 0);
    out.assign(static_cast<size_t>(faces) * static_cast<size_t>(perFace), 1.0f);
    const int n = std::min(faces, static_cast<int>(it->second.size()));
    for (int i = 0; i < n; ++i)
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i) * perFace, perFace, it->second[static_cast<size_t>(i)]);
}

void MakeupBaseV2Filter::updateOpacityAttr(const std::string& key, int, int faceIndex, int vertexCount,
                                           std::vector<float>& out, int) {
    float value = 1.0f;
    auto it = m_opacityMap.find(key);
    if (it != m_opacityMap.end() && faceIndex >= 0 && faceIndex < static_cast<int>(it->second.size()))
        value = it->second[static_cast<size_t>(faceIndex)];
    out.assign(static_cast<size_t>(std::max(vertexCount, 0)), value);
}

bool MakeupBaseV2Filter::checkIntensityMap(const std::string& key, int faceCount) {
    auto active = m_activeIntensityMap.find(key);
    if (active != m_activeIntensityMap.end() && isZero(active->second)) return true;
    auto it = m_opacityMap.find(key);
    if (it == m_opacityMap.end() || it->second.empty()) return false;
    const int n = std::max(1, std::min(faceCount, static_cast<int>(it->second.size())));
    for (int i = 0; i < n; ++i)
        if (!isZero(it->second[static_cast<size_t>(i)])) return false;
    return true;
}

bool MakeupBaseV2Filter::checkOpacityMap(const std::string& key, int faceIndex) {
    auto it = m_opacityMap.find(key);
    return it != m_opacityMap.end() && faceIndex >= 0 && faceIndex < static_cast<int>(it->second.size()) &&
           isZero(it->second[static_cast<size_t>(faceIndex)]);
}

bool MakeupBaseV2Filter::intensityIsZero(const std::string& key, int faceCount) {
    if (m_activeIntensityMap.empty() && m_opacityMap.empty()) return false;
    return checkIntensityMap(key, faceCount);
}

bool MakeupBaseV2Filter::exclusiveFlag(const std::string& key) const {
    auto it = m_exclusiveMap.find(key);
    return it != m_exclusiveMap.end() && it->second;
}

VRC::Mat4 MakeupBaseV2Filter::pixelToClip(float width, float height) {
    const float sx = width > 0.f ? 2.f / width : 0.f;
    const float sy = height > 0.f ? 2.f / height : 0.f;
    VRC::Mat4 m;
    m.set(sx, 0, 0, -1, 0, sy, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

}  // namespace VQE
