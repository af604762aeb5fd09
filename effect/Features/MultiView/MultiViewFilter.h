#pragma once
// The multi-view node: every frame it feeds its own output into each chain
// of sub-protocols, ends chain k in a terminal of its own and hands that
// terminal to the mix protocol (the sub-protocol whose tag contains "Mix")
// as input k; the mix composes the chains into the frame its targets get.
// Targets, viewports and resource checks are forwarded to the sub-protocols.
// The sub-protocols belong to the feature's sub-features; the terminals to
// this filter.  Frame thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/protocol/VQEFilter.h"

namespace VQE {

class MixInterface;

class MultiViewFilter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "multi_view";

    MultiViewFilter();
    ~MultiViewFilter() override;

    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override;
    void addTarget(VQEOutput* target) override;
    void addTarget(VQEOutput* target, int32_t index) override;
    void removeTarget(VQEOutput* target) override;
    void removeAllTargets() override;
    VRC::Texture* getOutputTexture() override;
    void setViewport(const VRC::Viewport& viewport) override;
    void attachContext(EffectContext* context) override;
    void notifyAllTarget(VRC::CBundle& bundle) override;
    void setFaceIndex(const std::vector<int32_t>& faces) override;
    void onNotifyBuildChainEnd() override;
    bool getAssetRequest(const std::string& rootDir, AssetRequest& request) override;
    void setTextureSize(int32_t width, int32_t height) override;

    void initialize() { m_initialized = true; }
    void resetSubProtocolViewport(const VRC::Viewport& viewport);
    // Links chain k for this frame; its first protocol, or null for an
    // empty chain or without a mix protocol.
    VQEProtocol* rebuildRenderLink(size_t k, const std::vector<VQEProtocol*>& chain);
    VQEProtocol* getMixFilter() const { return m_mixProtocol; }
    void addProtocolInstance(const std::string& tag, VQEProtocol* protocol);
    bool buildRenderChain(const std::vector<std::vector<std::string>>& links);
    VQEFilter* createTerminalProtocol(const std::string& tag);

    const std::vector<std::vector<VQEProtocol*>>& getChains() const { return m_chains; }
    const std::vector<std::unique_ptr<VQEFilter>>& getTerminals() const { return m_terminals; }
    float getCellScale() const { return m_cellScale; }
    bool wasDrawn() const { return m_drawn; }

protected:
    VQEProtocol* m_mixProtocol = nullptr;
    std::map<std::string, VQEProtocol*> m_protocols;
    std::vector<std::vector<VQEProtocol*>> m_chains;
    std::vector<std::unique_ptr<VQEFilter>> m_terminals;
    float m_cellScale = 1.f;
    VRC::Viewport m_scaledViewport;
    bool m_drawn = false;
};

}  // namespace VQE
