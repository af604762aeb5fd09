#include "effect/Features/Mix/MixFilterUV.h"

#include <algorithm>
#include <cstdio>

#include "effect/Features/Mix/MixParser.h"
#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/BaseDrawer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec3.h"

namespace VQE {

namespace {
const char* const kSamplerNames[MixFilterUV::kMaxInputs] = {
    "source0Sampler", "source1Sampler", "source2Sampler", "source3Sampler",
    "source4Sampler", "source5Sampler", "source6Sampler", "source7Sampler"};
}  // namespace

MixFilterUV::MixFilterUV() { m_className = "MixFilterUV"; }
MixFilterUV::~MixFilterUV() = default;

void MixFilterUV::setParam(vqe_protocol_param_st* param) {
    MixInterface::setParam(param);
    if (const auto* uv = dynamic_cast<const vqe_mix_uv_st*>(param)) {
        m_uvCount = uv->uvCount;
        m_uvColumnNum = uv->uvColumnNum;
        m_uvRowNum = uv->uvRowNum;
    }
    m_uvInitialized = false;
}

bool MixFilterUV::getAssetRequest(const std::string& rootDir, AssetRequest& request) {
    if (!MixInterface::getAssetRequest(rootDir, request)) return false;
    const auto* uv = dynamic_cast<const vqe_mix_uv_st*>(m_param);
    if (uv && !uv->uvImagePath.empty()) {
        auto image = std::make_unique<ImageAssetDesc>(uv->uvImagePath, uv->uvImagePath);
        image->setRootDir(uv->resourceDir.empty() ? rootDir : uv->resourceDir);
        request.add(std::move(image));
    }
    return true;
}

void MixFilterUV::atlasOffset(int counter, int columns, int& u, int& v) {
    if (columns == 0) {
        u = counter;
        v = 0;
        return;
    }
    u = counter % columns;
    v = counter / columns;
}

size_t MixFilterUV::boundInputs() const {
    // A mix of its own in the chain has no slots: "source0Sampler" is the frame.
    return std::min(std::max(m_inputSlots.size(), static_cast<size_t>(1)), static_cast<size_t>(kMaxInputs));
}

bool MixFilterUV::build() {
    const vqe_filter_mix_base_st* record = mixRecord();
    if (!record || !m_renderEngine) return false;
    m_drawer = std::make_unique<QuadTextureDrawer>(DRAWER_NAME, m_renderEngine);
    m_drawer->init();
    if (!m_drawer->isInitialized()) return false;
    m_drawer->getRenderState()->m_graphicsState.setBlendSeparate(VRC::BF_SRC_ALPHA, VRC::BF_ONE_MINUS_SRC_ALPHA,
                                                                  VRC::BF_SRC_ALPHA, VRC::BF_ONE_MINUS_SRC_ALPHA);
    auto* program = dynamic_cast<VRC::Program*>(m_resourceManager.getResource(record->vertexShaderPath));
    if (!program) {
        VQE_LOGI("MixFilterUV: Error !!! program %s is not loaded !!!", record->vertexShaderPath.c_str());
        return false;
    }
    m_drawer->setProgram(program);
    m_columnUniform = VRC::ShaderUniform::create("uvColumnNum", static_cast<float>(m_uvColumnNum));
    m_rowUniform = VRC::ShaderUniform::create("uvRowNum", static_cast<float>(m_uvRowNum));
    m_uOffset = VRC::ShaderUniform::create("uOffset", 0.f);
    m_vOffset = VRC::ShaderUniform::create("vOffset", 0.f);
    for (VRC::ShaderUniform* u : {m_columnUniform.get(), m_rowUniform.get(), m_uOffset.get(), m_vOffset.get()})
        m_drawer->addUniform(u);
    for (size_t k = 0; k < boundInputs(); ++k)
        m_drawer->addUniform(VRC::TextureState::create(cellTexture(static_cast<int>(k)), kSamplerNames[k]));
    const auto* uv = dynamic_cast<const vqe_mix_uv_st*>(record);
    VRC::Texture* atlas = nullptr;
    if (uv) {
        // Loaded textures are named after the file they were read from.
        for (const std::string& name : {m_rootDir + uv->uvImagePath, uv->resourceDir + uv->uvImagePath, uv->uvImagePath})
            if (!atlas) atlas = dynamic_cast<VRC::Texture*>(m_resourceManager.getResource(name));
    }
    if (atlas) m_drawer->addUniform(VRC::TextureState::create(atlas, "uvTextureSampler"));
    else VQE_LOGI("MixFilterUV: Error !!! can not find UV texture !!!");
    m_drawer->setViewport(m_viewport);
    m_drawer->setVertexPos({VRC::Vec3(-1.f, 1.f, 0.f), VRC::Vec3(1.f, 1.f, 0.f), VRC::Vec3(1.f, -1.f, 0.f),
                            VRC::Vec3(-1.f, -1.f, 0.f)});
    m_builtWidth = static_cast<int>(m_viewport.m_width);
    m_builtHeight = static_cast<int>(m_viewport.m_height);
    m_uvInitialized = true;
    return true;
}

bool MixFilterUV::draw(VRC::CBundle& bundle) {
    if (!isSourceTextureReady()) return false;
    if (!m_uvInitialized || static_cast<int>(m_viewport.m_width) != m_builtWidth || static_cast<int>(m_viewport.m_height) != m_builtHeight) {
        if (!build()) return false;
    }
    // Slots refilled since the build are bound again.
    for (size_t k = 0; k < boundInputs(); ++k)
        if (VRC::TextureState* ts = m_drawer->getTextureState(kSamplerNames[k]))
            ts->setTexture(cellTexture(static_cast<int>(k)));
    drawBackground(bundle);
    if (m_frameCounter > m_uvCount) m_frameCounter = 0;
    int u = 0, v = 0;
    atlasOffset(m_frameCounter, m_uvColumnNum, u, v);
    m_uOffset->setData(static_cast<float>(u));
    m_vOffset->setData(static_cast<float>(v));
    m_drawer->setTexture(cellTexture(0));
    m_drawer->configureRenderState();
    pushRenderCommand(m_drawer->getRenderState(), m_drawer->getRenderObject());
    renderNow();
    ++m_frameCounter;
    return true;
}

}  // namespace VQE
