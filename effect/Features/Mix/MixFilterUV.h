#pragma once
// "Mix_UV": one full-frame quad drawn with the package's program, which
// receives up to eight inputs ("source0Sampler" .. "source7Sampler"), an
// atlas image ("uvTextureSampler") and the atlas cell of the current frame
// ("uOffset", "vOffset" among "uvColumnNum" x "uvRowNum" cells, all floats).
// The frame counter runs 0 .. uvCount inclusive, then restarts; the drawer
// is rebuilt whenever the viewport size changes.

#include <memory>

#include "effect/Features/Mix/MixInterface.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class ShaderUniform;
}

namespace VQE {

class MixFilterUV : public MixInterface {
public:
    static constexpr const char* TYPE_NAME = "Mix_UV";
    static constexpr const char* DRAWER_NAME = "uv_mix_drawer";
    static constexpr int kMaxInputs = 8;

    MixFilterUV();
    ~MixFilterUV() override;

    void setParam(vqe_protocol_param_st* param) override;
    bool draw(VRC::CBundle& bundle) override;
    bool getAssetRequest(const std::string& rootDir, AssetRequest& request) override;
    void active(bool) override { m_frameCounter = 0; }

    int getFrameCounter() const { return m_frameCounter; }
    // The atlas cell of the counter's current value, as the next draw sets it.
    static void atlasOffset(int counter, int columns, int& u, int& v);

private:
    bool build();
    size_t boundInputs() const;

    std::unique_ptr<QuadTextureDrawer> m_drawer;
    VRC::SharePtr<VRC::ShaderUniform> m_columnUniform;
    VRC::SharePtr<VRC::ShaderUniform> m_rowUniform;
    VRC::SharePtr<VRC::ShaderUniform> m_uOffset;
    VRC::SharePtr<VRC::ShaderUniform> m_vOffset;
    int m_frameCounter = 0;
    int m_uvCount = 1;
    int m_uvColumnNum = 1;
    int m_uvRowNum = 1;
    int m_builtWidth = -1;
    int m_builtHeight = -1;
    bool m_uvInitialized = false;
};

}  // namespace VQE
