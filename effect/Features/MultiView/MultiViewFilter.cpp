#include "effect/Features/MultiView/MultiViewFilter.h"

#include <cstdio>

#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixInterface.h"
#include "effect/effect_framework/protocol/EffectInterface.h"

namespace VQE {

namespace {
constexpr int32_t kTerminalOrderKey = 0x7fffffff;
}

MultiViewFilter::MultiViewFilter() {
    m_className = "MultiViewFilter";
    setTag("MultiViewFilter");
}

MultiViewFilter::~MultiViewFilter() = default;

void MultiViewFilter::addProtocolInstance(const std::string& tag, VQEProtocol* protocol) {
    if (tag.find("Mix") != std::string::npos) m_mixProtocol = protocol;
    m_protocols.emplace(tag, protocol);
}

VQEFilter* MultiViewFilter::createTerminalProtocol(const std::string& tag) {
    auto terminal = std::make_unique<VQEFilter>();
    terminal->setTag(tag);
    terminal->setOrderKey(kTerminalOrderKey);
    if (m_renderEngine) terminal->attachRenderEngine(m_renderEngine);
    if (m_context) terminal->attachContext(m_context);
    terminal->setViewport(m_viewport);
    m_terminals.push_back(std::move(terminal));
    return m_terminals.back().get();
}

bool MultiViewFilter::buildRenderChain(const std::vector<std::vector<std::string>>& links) {
    if (links.empty()) return false;
    m_chains.clear();
    m_terminals.clear();
    for (size_t k = 0; k < links.size(); ++k) {
        std::vector<VQEProtocol*> chain;
        for (const std::string& tag : links[k]) {
            auto it = m_protocols.find(tag);
            if (it != m_protocols.end() && it->second) chain.push_back(it->second);
        }
        m_chains.push_back(std::move(chain));
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), "_%zu", k);
        createTerminalProtocol(getTag() + suffix);
    }
    if (auto* mix = dynamic_cast<MixInterface*>(m_mixProtocol))
        mix->setInputTextureCount(static_cast<int32_t>(m_chains.size()));
    return true;
}

VQEProtocol* MultiViewFilter::rebuildRenderLink(size_t k, const std::vector<VQEProtocol*>& chain) {
    if (chain.empty() || k >= m_terminals.size()) return nullptr;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->removeAllTargets();
        chain[i]->addTarget(chain[i + 1], 0);
    }
    VQEFilter* terminal = m_terminals[k].get();
    chain.back()->removeAllTargets();
    chain.back()->addTarget(terminal, 0);
    terminal->removeAllTargets();
    if (!m_mixProtocol) return nullptr;
    terminal->addTarget(m_mixProtocol, static_cast<int32_t>(k));
    return chain.front();
}

bool MultiViewFilter::draw(VRC::CBundle& bundle) {
    m_drawn = true;
    VQEFilter::draw(bundle);
    if (auto* mix = dynamic_cast<MixInterface*>(m_mixProtocol)) {
        mix->setDefaultInputTexture(m_inputTexture.get());
        mix->setInputTextureCount(static_cast<int32_t>(m_chains.size()));
        // Sub-chains render at the size of one cell; every change is applied,
        // a return to full size too.
        if (auto* grid = dynamic_cast<MixFilterColRow*>(mix)) {
            const float s = grid->getCellScale();
            if (s != m_cellScale) {
                m_scaledViewport = VRC::Viewport(m_viewport.m_left, m_viewport.m_bottom,
                                                 static_cast<unsigned>(static_cast<float>(m_viewport.m_width) * s),
                                                 static_cast<unsigned>(static_cast<float>(m_viewport.m_height) * s));
                resetSubProtocolViewport(m_scaledViewport);
                m_cellScale = s;
            }
        }
    }
    VRC::Texture* own = VQEProtocol::getOutputTexture();
    for (size_t k = 0; k < m_chains.size(); ++k) {
        VQEProtocol* first = rebuildRenderLink(k, m_chains[k]);
        if (!first) continue;
        first->setInputTexture(own, 0);
        first->processNewFrame(bundle, 0);
    }
    return true;
}

void MultiViewFilter::notifyAllTarget(VRC::CBundle& bundle) {
    if (!m_mixProtocol) return;
    static const std::string kAllKey = EXCLUSIVE_ALL_PARAM;
    if (!(m_param && m_param->enable && !getExclusive(kAllKey))) {
        // Switched off: the targets receive the frame unchanged.
        if (!m_effectInterface || !m_effectInterface->isRenderChainReconstructionEnabled())
            m_mixProtocol->setOutputTexture(m_inputTexture.get());
    }
    m_mixProtocol->notifyAllTarget(bundle);
}

int32_t MultiViewFilter::checkResExistOrLoaded() {
    for (auto& entry : m_protocols) {
        const int32_t status = entry.second->checkResExistOrLoaded();
        if (status != RES_STATUS_READY) return status;
    }
    return RES_STATUS_READY;
}

void MultiViewFilter::addTarget(VQEOutput* target) {
    if (m_mixProtocol && target) m_mixProtocol->addTarget(target);
}

void MultiViewFilter::addTarget(VQEOutput* target, int32_t index) {
    if (m_mixProtocol && target) m_mixProtocol->addTarget(target, index);
}

void MultiViewFilter::removeTarget(VQEOutput* target) {
    if (m_mixProtocol && target) m_mixProtocol->removeTarget(target);
}

void MultiViewFilter::removeAllTargets() {
    VQEFilter::removeAllTargets();
    if (m_mixProtocol) m_mixProtocol->removeAllTargets();
}

VRC::Texture* MultiViewFilter::getOutputTexture() {
    return m_mixProtocol ? m_mixProtocol->getOutputTexture() : nullptr;
}

void MultiViewFilter::setViewport(const VRC::Viewport& viewport) {
    VQEFilter::setViewport(viewport);
    for (auto& entry : m_protocols) entry.second->setViewport(entry.second == m_mixProtocol ? viewport : m_viewport);
    for (auto& terminal : m_terminals) terminal->setViewport(m_viewport);
}

void MultiViewFilter::resetSubProtocolViewport(const VRC::Viewport& viewport) {
    for (auto& entry : m_protocols)
        if (entry.second != m_mixProtocol) entry.second->setViewport(viewport);
    for (auto& terminal : m_terminals) terminal->setViewport(viewport);
}

void MultiViewFilter::setTextureSize(int32_t width, int32_t height) {
    VQEFilter::setTextureSize(width, height);
    for (auto& entry : m_protocols)
        if (entry.second != m_mixProtocol) entry.second->setTextureSize(width, height);
    for (auto& terminal : m_terminals) terminal->setTextureSize(width, height);
}

void MultiViewFilter::attachContext(EffectContext* context) {
    VQEFilter::attachContext(context);
    for (auto& terminal : m_terminals) terminal->attachContext(context);
}

void MultiViewFilter::setFaceIndex(const std::vector<int32_t>& faces) {
    VQEFilter::setFaceIndex(faces);
    for (auto& entry : m_protocols) entry.second->setFaceIndex(faces);
}

void MultiViewFilter::onNotifyBuildChainEnd() {
    for (auto& entry : m_protocols) entry.second->onNotifyBuildChainEnd();
}

bool MultiViewFilter::getAssetRequest(const std::string& rootDir, AssetRequest& request) {
    bool any = false;
    for (auto& entry : m_protocols)
        if (auto* filter = dynamic_cast<VQEFilter*>(entry.second)) any = filter->getAssetRequest(rootDir, request) || any;
    return any;
}

}  // namespace VQE
