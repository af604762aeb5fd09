#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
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
    if (m_activeIntensityMap.empty() && m_opacityMap.empty()) return false;
    return checkIntensityMap(intensityKey(), faceCount);
}

bool MakeupMeshPartFilter::checkExclusiveFlag(int) { return exclusiveFlag(intensityKey()); }

VRC::Mat4 MakeupMeshPartFilter::rectMatrix(double x, double y, int w, int h) {
    VRC::Mat4 m;
    if (w == 0 || h == 0) {
        m.set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        return m;
    }
    m.set(static_cast<float>(1.0 / w), 0, 0, static_cast<float>(-x / w), 0, static_cast<float>(1.0 / h), 0,
          static_cast<float>(-y / h), 0, 0, 1, 0, 0, 0, 0, 1);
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

VRC::SharePtr<VRC::Texture> MakeupMeshPartFilter::loadImage(const MakeupV2::vqe_resource_detail_st& resource,
                                                            const char* file, int hdrTransType) {
    VRC::TextureManager* textures = m_renderEngine ? m_renderEngine->getTextureManager() : nullptr;
    std::string path;
    if (!textures || !VQEBasic::PackagePath::resolve(m_resourcePath, resource.path + resource.name + file, path))
        return nullptr;
    VRC::SharePtr<VRC::Texture> texture(textures->createTexture2DByFile(path, hdrTransType));
    if (!texture || texture->getWidth() == 0 || texture->getHeight() == 0) {
        VQE_LOGI("%s: material %s did not load", m_className.c_str(), path.c_str());
        return nullptr;
    }
    return texture;
}

void MakeupMeshPartFilter::bindSampler(const char* name, VRC::Texture* texture) {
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

void MakeupMeshPartFilter::updateMvp(const FaceBaseV2Param& face) {
    m_mvpMatrix = pixelToClip(static_cast<float>(face.getWidth()), static_cast<float>(face.getHeight()));
    setMatrix("uMVPMatrix", m_mvpMatrix);
}

}  // namespace VQE
