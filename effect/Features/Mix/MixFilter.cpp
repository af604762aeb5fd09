#include "effect/Features/Mix/MixFilter.h"

#include "effect/Features/Mix/MixParser.h"
#include "foundation/log/VQELog.h"

namespace VQE {

MixFilter::MixFilter() { m_className = "MixFilter"; }
MixFilter::~MixFilter() = default;

void MixFilter::setParam(vqe_protocol_param_st* param) {
    VQEFilter::setParam(param);
    auto* mix = dynamic_cast<vqe_filter_mix_st*>(param);
    if (!mix) return;
    std::unique_ptr<MixInterface> layout(VQEMixFilterFactory::createFilter(mix->mixType));
    if (!layout) {
        VQE_LOGE("MixFilter: no layout filter for %s", mix->mixType.c_str());
        m_layout.reset();
        return;
    }
    // The chain holds the layout filter, so it gets the node's name and state.
    layout->setTag(getTag());
    layout->setFeature(getFeature());
    layout->setEffectInterface(getEffectInterface());
    if (m_renderEngine) layout->attachRenderEngine(m_renderEngine);
    if (m_context) layout->attachContext(m_context);
    layout->setRootDir(m_rootDir);
    layout->setViewport(m_viewport);
    layout->setParam(mix->layout.release());
    if (m_inputCount >= 0) layout->setInputTextureCount(m_inputCount);
    layout->setBackGroundFilter(m_background);
    m_layout = std::move(layout);
}

bool MixFilter::draw(VRC::CBundle& bundle) { return m_layout ? m_layout->draw(bundle) : false; }

void MixFilter::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (m_layout) m_layout->processNewFrame(bundle, index);
}

void MixFilter::attachContext(EffectContext* context) {
    VQEFilter::attachContext(context);
    if (m_layout) m_layout->attachContext(context);
}

void MixFilter::attachRenderEngine(VRC::RenderEngine* engine) {
    VQEFilter::attachRenderEngine(engine);
    if (m_layout) m_layout->attachRenderEngine(engine);
}

void MixFilter::setRootDir(const std::string& dir) {
    VQEFilter::setRootDir(dir);
    if (m_layout) m_layout->setRootDir(dir);
}

void MixFilter::setViewport(const VRC::Viewport& viewport) {
    VQEFilter::setViewport(viewport);
    if (m_layout) m_layout->setViewport(viewport);
}

void MixFilter::addTarget(VQEOutput* target) {
    if (m_layout) m_layout->addTarget(target);
}

void MixFilter::addTarget(VQEOutput* target, int32_t index) {
    if (m_layout) m_layout->addTarget(target, index);
}

void MixFilter::removeTarget(VQEOutput* target) {
    if (m_layout) m_layout->removeTarget(target);
}

void MixFilter::removeAllTargets() {
    if (m_layout) m_layout->removeAllTargets();
}

void MixFilter::setInputTexture(VRC::Texture* texture, int32_t index) {
    VQEFilter::setInputTexture(texture, index);
    if (m_layout) m_layout->setInputTexture(texture, index);
}

int32_t MixFilter::checkResExistOrLoaded() {
    return m_layout ? m_layout->checkResExistOrLoaded() : RES_STATUS_READY;
}

void MixFilter::setInputTextureCount(int32_t n) {
    m_inputCount = n;
    if (m_layout) m_layout->setInputTextureCount(n);
}

void MixFilter::setBackGroundFilter(VQEProtocol* background) {
    m_background = background;
    if (m_layout) m_layout->setBackGroundFilter(background);
}

}  // namespace VQE
