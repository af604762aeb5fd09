#pragma once
// Base of the mix layout filters: a fixed number of input slots filled by
// setInputTexture, a default input texture for cells that name no slot, and
// an optional background drawn before the layout.  A layout renders only
// once every expected input has arrived this round.
//
// VQEMixFilterFactory makes layout filters by layout name.  Frame thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/protocol/VQEFilter.h"

namespace VQE {

class QuadTextureDrawer;
struct vqe_filter_mix_base_st;

class MixInterface : public VQEFilter {
public:
    MixInterface();
    ~MixInterface() override;

    // Counts towards the expected inputs while inputs are missing (a
    // repeated index counts too) and keeps the texture in its slot.
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    bool getAssetRequest(const std::string& rootDir, AssetRequest& request) override;
    // Not owned; drawn (through its output) before the layout.
    virtual void setBackGroundFilter(VQEProtocol* background) { m_background = background; }

    // n empty slots, all n missing; negative n is ignored.
    void setInputTextureCount(int32_t n);
    bool isSourceTextureReady() const { return m_missingInputs <= 0; }
    void setDefaultInputTexture(VRC::Texture* texture) { m_defaultInput = texture; }

    const std::vector<VRC::Texture*>& getInputSlots() const { return m_inputSlots; }
    int32_t getMissingInputs() const { return m_missingInputs; }
    VQEProtocol* getBackGroundFilter() const { return m_background; }

protected:
    vqe_filter_mix_base_st* mixRecord() const;
    // The texture cell k shows: the default input (or, without one, the main
    // input) for a negative entry, an entry at or beyond the slots, or a slot
    // still empty.
    VRC::Texture* cellTexture(int mapEntry) const;
    // Runs the background through its own pass and copies its output over
    // this filter's output; nothing without a background or its output.
    void drawBackground(VRC::CBundle& bundle);

    VQEProtocol* m_background = nullptr;
    std::vector<VRC::Texture*> m_inputSlots;
    int32_t m_missingInputs = 0;
    VRC::Texture* m_defaultInput = nullptr;

private:
    std::unique_ptr<QuadTextureDrawer> m_backgroundDrawer;
};

class VQEMixFilterFactory {
public:
    using Creator = std::function<MixInterface*()>;
    static void registerFilter(const std::string& name, Creator creator);
    // A new layout filter, or null for an unregistered name.
    static MixInterface* createFilter(const std::string& name);
};

}  // namespace VQE
