#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

#include <algorithm>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/Files/PackagePath.h"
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

namespace VQE {

bool MakeupMeshPartFilter::getIntensityIsZeroFlag(int, int faceCount) {
    return intensityIsZero(intensityKey(), faceCount);
}

bool MakeupMeshPartFilter::checkExclusiveFlag(int) { return exclusiveFlag(intensityKey()); }

VRC::Mat4 MakeupMeshPartFilter::rectMatrix(double x, double y, int w, int h) {
    return MakeupPart::rectMatrix(x, y, w, h);
}

VRC::Mat4 MakeupMeshPartFilter::packageMatrix(const std::vector<float>& v, const VRC::Mat4& fallback,
                                              const char* owner) {
    if (v.size() != 16) {
        if (!v.empty()) VQE_LOGI("%s: stMatrix has %zu numbers, not 16; the default is used", owner, v.size());
        return fallback;
    }
    VRC::Mat4 m;
    m.set(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
    return m;
}

bool MakeupMeshPartFilter::installProgram(const std::string& vertex, const std::string& fragment) {
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs) return false;
    VRC::SharePtr<VRC::Program> program =
        programs->getOrCreateProgram(MakeupMeshShaders::programName(m_className, vertex, fragment), vertex, fragment);
    if (!program) {
        VQE_LOGE("%s: program could not be made", m_className.c_str());
        return false;
    }
    m_renderState->m_program = program;
    return true;
}

bool MakeupMeshPartFilter::installPackageProgram(const MakeupV2::makeup_base_param& p, const std::string& vertex,
                                                 const std::string& fragment) {
    const bool factors = p.SrcBlendFunc != -1 && p.DstBlendFunc != -1 && p.AlphaSrcBlendFunc != -1 &&
                         p.AlphaDstBlendFunc != -1;
    bool ok = false;
    if (!p.vertexShader.empty() && !p.fragmentShader.empty()) {
        const std::string define = factors ? "\n#define BLENDFUN_USEABLE 1 \n" : "";
        ok = installProgram(define + p.vertexShader, define + p.fragmentShader);
    } else {
        ok = installProgram(vertex, fragment);
    }
    if (!ok) return false;
    m_renderState->m_graphicsState.m_blend = false;
    if (!factors) return true;
    const auto isFactor = [](int v) { return v >= VRC::BF_ZERO && v <= VRC::BF_ONE_MINUS_DST_ALPHA; };
    if (!isFactor(p.SrcBlendFunc) || !isFactor(p.DstBlendFunc) || !isFactor(p.AlphaSrcBlendFunc) ||
        !isFactor(p.AlphaDstBlendFunc)) {
        VQE_LOGI("%s: a blend factor is out of range; blending left off", m_className.c_str());
        return true;
    }
    m_renderState->m_graphicsState.setBlendSeparate(
        static_cast<VRC::BlendFactor>(p.SrcBlendFunc), static_cast<VRC::BlendFactor>(p.DstBlendFunc),
        static_cast<VRC::BlendFactor>(p.AlphaSrcBlendFunc), static_cast<VRC::BlendFactor>(p.AlphaDstBlendFunc));
    return true;
}

VRC::SharePtr<VRC::Texture> MakeupMeshPartFilter::loadImage(const MakeupV2::vqe_resource_detail_st& resource,
                                                            const char* file, int hdrTransType) {
    std::string path;
    if (!VQEBasic::PackagePath::resolve(m_resourcePath, resource.path + resource.name + file, path)) return nullptr;
    VRC::SharePtr<VRC::Texture> texture = MakeupV2::loadImage(m_renderEngine, m_resourcePath, path, hdrTransType);
    if (!texture || texture->getWidth() == 0 || texture->getHeight() == 0) {
        VQE_LOGI("%s: material %s did not load", m_className.c_str(), path.c_str());
        return nullptr;
    }
    return texture;
}

void MakeupMeshPartFilter::bindSampler(const std::string& name, VRC::Texture* texture) {
    if (VRC::TextureState* binding = m_renderState->getTextureState(name)) {
        binding->setTexture(texture);
        return;
    }
    m_renderState->addUniform(VRC::TextureState::create(texture, name));
}

void MakeupMeshPartFilter::setMatrix(const char* name, const VRC::Mat4& value) {
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

bool MakeupMeshPartFilter::makePipeline() {
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget =
        m_renderEngine->createTextureTarget("makeupv2_mask_target", nullptr, false, VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!pipeline->m_colorTarget) return false;
    // The mesh lands on the frame already in the target.
    pipeline->m_colorTarget->m_clearMask = 0;
    m_renderPipeline = pipeline;
    return true;
}

void MakeupMeshPartFilter::renderInto(VRC::Texture* target) {
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (auto* colour = dynamic_cast<VRC::TextureTarget*>(pipeline->m_colorTarget.get())) colour->setTexture(target);
    pipeline->m_viewport = VRC::Viewport(0, 0, target->getWidth(), target->getHeight());
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
}

bool MakeupMeshPartFilter::copyInputToOutput(BufferedTextureV2& buffer) {
    VRC::SharePtr<VRC::Texture> input = buffer.getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer.getOutputTexture();
    if (!m_background || !input || !output) return false;
    return m_background->draw(input.get(), output.get(), VRC::SharePtr<VRC::RenderObject>(), VRC::Mat4::IDENTITY);
}

void MakeupMeshPartFilter::updateMvp(const FaceBaseV2Param& face) {
    m_mvpMatrix = pixelToClip(static_cast<float>(face.getWidth()), static_cast<float>(face.getHeight()));
    setMatrix("uMVPMatrix", m_mvpMatrix);
}

bool MakeupMeshPartFilter::installOpaqueProgram(const std::string& vertex, const std::string& fragment) {
    if (!installProgram(vertex, fragment)) return false;
    m_renderState->m_graphicsState.m_blend = false;
    return true;
}

bool MakeupMeshPartFilter::placeMaterial(const FaceBaseV2Param& face, const VRC::Mat4& stMatrix) {
    if (!makePipeline()) return false;
    updateMvp(face);
    m_stMatrix = stMatrix;
    setMatrix("uSTMatrix", m_stMatrix);
    return true;
}

bool MakeupMeshPartFilter::finishInit(const FaceBaseV2Param& face, const VRC::Mat4& stMatrix) {
    if (!placeMaterial(face, stMatrix)) return false;
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_isInit = true;
    return true;
}

bool MakeupMeshPartFilter::finishStandardMesh() {
    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(3);
    const FaceBaseV2Param::Indices* triangles = m_standardFace->getFaceTriangle(3);
    if (!uv || !triangles || uv->empty()) return false;
    m_uvs = *uv;
    m_renderObject->setAttributeArray("attUV", m_uvs, VRC::BU_STATIC);
    m_renderObject->setIndexArray(*triangles, VRC::BU_STATIC);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_isInit = true;
    return true;
}

VRC::SharePtr<VRC::Texture> MakeupMeshPartFilter::loadMaterial(const MakeupV2::makeup_base_param& param) {
    VRC::SharePtr<VRC::Texture> material = loadImage(param.sequence, "000.png", param.sequence.hdrTransType);
    bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, material.get());
    updateFloat(param.intensity, "intensity");
    return material;
}

bool MakeupMeshPartFilter::takeSequenceFrame(const MakeupV2::makeup_base_param* param, VRC::Texture*& material,
                                             bool advanceHidden) {
    ImageBaseProcessor* player = getSequenceProcessor(MakeupV2::RESOURCES_SEQUENCE);
    if (!player) return false;
    if (!param || param->triggerLua == 0 || m_isShow) {
        VRC::Texture* texture = player->getFrame(false);
        if (!texture) return false;
        material = texture;
        bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, material);
        return true;
    }
    if (advanceHidden && m_isPlay) player->getFrame(false);
    return false;
}

bool MakeupMeshPartFilter::beginDraw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                     FaceBaseV2Param* face, BufferedTextureV2* buffer,
                                     VRC::SharePtr<VRC::Texture>& input, VRC::SharePtr<VRC::Texture>& output) {
    if (!param || !m_renderEngine || !face || !buffer) return false;
    if (!initialize(frame, param, face)) return false;
    input = buffer->getInputTexture();
    output = buffer->getOutputTexture();
    return input && output;
}

bool MakeupMeshPartFilter::joinFaces(const FaceList& faces, int faceCount, const std::vector<VRC::Vec2>& uv,
                                     const std::vector<uint16_t>& triangles, const PointsOf& pointsOf,
                                     const std::function<void(int face, size_t points)>& skipped, float scaleX,
                                     float scaleY) {
    m_positions.clear();
    m_uvs.clear();
    m_indices.clear();
    m_joinedFaces.clear();
    m_joinedPerFace = uv.size();
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    for (int i = 0; i < n; ++i) {
        const std::vector<VRC::Vec2>* points = pointsOf(*faces[static_cast<size_t>(i)]);
        // Positions and UVs pair up one to one; a face that does not match cannot be drawn.
        if (!points || points->size() != uv.size()) {
            skipped(i, points ? points->size() : 0);
            continue;
        }
        const size_t base = m_positions.size();
        if (base + points->size() > 65536) break;
        for (const VRC::Vec2& p : *points) m_positions.emplace_back(p.x * scaleX, p.y * scaleY);
        m_uvs.insert(m_uvs.end(), uv.begin(), uv.end());
        for (uint16_t index : triangles) m_indices.push_back(static_cast<uint16_t>(index + base));
        m_joinedFaces.push_back(i);
    }
    return !m_indices.empty();
}

bool MakeupMeshPartFilter::drawFaceMesh(FaceBaseV2Param& face, int faceIndex, VRC::Texture* output) {
    const FaceBaseV2Param::Points* points = face.getFaceVertex(3);
    if (!points || points->size() != m_uvs.size()) return false;
    updateOpacityAttr(intensityKey(), 1, faceIndex, static_cast<int>(points->size()), m_opacities, 0);
    m_renderObject->setAttributeArray("attOpacity", m_opacities.data(), static_cast<unsigned>(m_opacities.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    auto active = m_activeIntensityMap.find(intensityKey());
    if (active != m_activeIntensityMap.end()) updateFloat(active->second, "intensity");
    renderInto(output);
    return true;
}

void MakeupMeshPartFilter::fillJoinedOpacities() {
    m_opacities.clear();
    const auto stored = m_opacityMap.find(intensityKey());
    for (int face : m_joinedFaces) {
        float value = 1.0f;
        if (stored != m_opacityMap.end() && face < static_cast<int>(stored->second.size()))
            value = stored->second[static_cast<size_t>(face)];
        m_opacities.insert(m_opacities.end(), m_joinedPerFace, value);
    }
    m_opacities.resize(m_positions.size(), 1.0f);
}

void MakeupMeshPartFilter::uploadJoinedMesh() {
    fillJoinedOpacities();
    uploadMesh(m_positions, m_uvs, m_indices);
}

bool MakeupMeshPartFilter::renderOverFrame(BufferedTextureV2& buffer, VRC::Texture* output) {
    auto active = m_activeIntensityMap.find(intensityKey());
    if (active != m_activeIntensityMap.end()) updateFloat(active->second, "intensity");
    if (!copyInputToOutput(buffer)) return false;
    renderInto(output);
    return true;
}

void MakeupMeshPartFilter::uploadMesh(const std::vector<VRC::Vec2>& positions, const std::vector<VRC::Vec2>& uvs,
                                      const std::vector<uint16_t>& triangles) {
    m_renderObject->setAttributeArray("attPosition", positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", uvs, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacities.data(), static_cast<unsigned>(m_opacities.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(triangles, VRC::BU_DYNAMIC);
}

}  // namespace VQE
