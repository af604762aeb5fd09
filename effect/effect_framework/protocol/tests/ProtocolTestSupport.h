#pragma once
// Chain nodes and an effect stand-in for the protocol tests.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"

namespace protocol_test {

// Records what reaches it in a shared journal and passes every frame on.
class ProbeNode : public VQE::VQEProtocol {
public:
    ProbeNode(const std::string& tag, std::vector<std::string>* journal) : m_journal(journal) { setTag(tag); }
    bool draw(VRC::CBundle&) override { return true; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void active(bool) override {}
    void setInputTexture(VRC::Texture* texture, int32_t index) override {
        if (m_journal)
            m_journal->push_back(m_tag + " input " + std::to_string(index) + " " +
                                 (texture ? texture->getName() : std::string("null")));
        if (index == 0) m_inputTexture = texture;
        VQE::VQEProtocol::setInputTexture(texture, index);
    }
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override {
        if (m_journal) m_journal->push_back(m_tag + " process " + std::to_string(index));
        ++processed;
        notifyAllTarget(bundle);
    }
    int processed = 0;

private:
    std::vector<std::string>* m_journal;
};

class FakeEffect : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return &cache; }
    void addChainCost(int32_t position, int64_t) override { costs.push_back(position); }
    VQE::RenderCache cache;
    std::vector<int32_t> costs;
};

}  // namespace protocol_test
