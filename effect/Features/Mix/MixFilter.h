#pragma once
// The filter made for "Mix": holds the layout filter its record names and
// forwards the chain calls to it.  The layout filter is what the feature
// puts in the render chain; a new record replaces it and the new one takes
// over the engine, context, viewport, folder, inputs and background.

#include <memory>

#include "effect/Features/Mix/MixInterface.h"

namespace VQE {

class MixFilter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "Mix";

    MixFilter();
    ~MixFilter() override;

    void setParam(vqe_protocol_param_st* param) override;
    bool draw(VRC::CBundle& bundle) override;
    // The feature drives its protocol (this holder); the layout is the node
    // that renders and hands the frame on.
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void attachContext(EffectContext* context) override;
    void attachRenderEngine(VRC::RenderEngine* engine) override;
    void setRootDir(const std::string& dir) override;
    void setViewport(const VRC::Viewport& viewport) override;
    void addTarget(VQEOutput* target) override;
    void addTarget(VQEOutput* target, int32_t index) override;
    void removeTarget(VQEOutput* target) override;
    void removeAllTargets() override;
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    int32_t checkResExistOrLoaded() override;
    bool getAssetRequest(const std::string&, AssetRequest&) override { return true; }

    void setInputTextureCount(int32_t n);
    void setBackGroundFilter(VQEProtocol* background);
    MixInterface* getRenderProtocol() const { return m_layout.get(); }

private:
    std::unique_ptr<MixInterface> m_layout;
    int32_t m_inputCount = -1;
    VQEProtocol* m_background = nullptr;
};

}  // namespace VQE
