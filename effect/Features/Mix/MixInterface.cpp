#include "effect/Features/Mix/MixInterface.h"

#include <memory>

#include "effect/Features/Mix/MixParser.h"
#include "effect/Features/Mix/MixRegistry.h"
#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/BaseDrawer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Vec3.h"

namespace VQE {

MixInterface::MixInterface() = default;
MixInterface::~MixInterface() = default;

void MixInterface::setInputTexture(VRC::Texture* texture, int32_t index) {
    // The base keeps the main input for the blend pass and the render checks.
    VQEFilter::setInputTexture(texture, index);
    if (index < 0 || static_cast<size_t>(index) >= m_inputSlots.size() || m_missingInputs <= 0) return;
    m_inputSlots[static_cast<size_t>(index)] = texture;
    --m_missingInputs;
}

void MixInterface::setInputTextureCount(int32_t n) {
    if (n < 0) return;
    m_inputSlots.assign(static_cast<size_t>(n), nullptr);
    m_missingInputs = n;
}

void MixInterface::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (!isSourceTextureReady()) return;
    VQEFilter::processNewFrame(bundle, index);
}

vqe_filter_mix_base_st* MixInterface::mixRecord() const { return dynamic_cast<vqe_filter_mix_base_st*>(m_param); }

bool MixInterface::getAssetRequest(const std::string& rootDir, AssetRequest& request) {
    const vqe_filter_mix_base_st* record = mixRecord();
    if (!record) {
        VQE_LOGI("MixInterface: getAssetRequest: Error !!! cast fail !!!");
        return false;
    }
    if (record->vertexShaderPath.empty()) return true;
    if (!record->fragmentShaderPath.empty()) {
        // The loader joins the paths to the root and never reads outside it.
        auto program = std::make_unique<ProgramAssetDesc>(record->vertexShaderPath, record->vertexShaderPath,
                                                          record->fragmentShaderPath);
        // Package paths are relative to the mix folder; the effect root otherwise.
        program->setRootDir(record->resourceDir.empty() ? rootDir : record->resourceDir);
        request.add(std::move(program));
    }
    return true;
}

VRC::Texture* MixInterface::cellTexture(int mapEntry) const {
    // A mix that nobody gave a default input (a package of its own in the
    // chain) shows the frame it receives.
    VRC::Texture* fallback = m_defaultInput ? m_defaultInput : m_inputTexture.get();
    if (mapEntry < 0 || static_cast<size_t>(mapEntry) >= m_inputSlots.size()) return fallback;
    VRC::Texture* slot = m_inputSlots[static_cast<size_t>(mapEntry)];
    return slot ? slot : fallback;
}

void MixInterface::drawBackground(VRC::CBundle& bundle) {
    if (!m_background || !m_renderEngine) return;
    if (m_defaultInput) m_background->setInputTexture(m_defaultInput, 0);
    m_background->processNewFrame(bundle, 0);
    VRC::Texture* output = m_background->getOutputTexture();
    if (!output) return;
    if (!m_backgroundDrawer) {
        m_backgroundDrawer = std::make_unique<QuadTextureDrawer>(m_tag + "_background", m_renderEngine);
        m_backgroundDrawer->init();
        m_backgroundDrawer->setVertexPos({VRC::Vec3(-1.f, 1.f, 0.f), VRC::Vec3(1.f, 1.f, 0.f),
                                          VRC::Vec3(1.f, -1.f, 0.f), VRC::Vec3(-1.f, -1.f, 0.f)});
    }
    m_backgroundDrawer->setTexture(output);
    m_backgroundDrawer->configureRenderState();
    pushRenderCommand(m_backgroundDrawer->getRenderState(), m_backgroundDrawer->getRenderObject());
}

namespace {
MixRegistry<MixInterface>& layoutFilters() {
    static MixRegistry<MixInterface> registry;
    return registry;
}
}  // namespace

void VQEMixFilterFactory::registerFilter(const std::string& name, Creator creator) {
    layoutFilters().add(name, std::move(creator));
}

MixInterface* VQEMixFilterFactory::createFilter(const std::string& name) { return layoutFilters().create(name); }

}  // namespace VQE
