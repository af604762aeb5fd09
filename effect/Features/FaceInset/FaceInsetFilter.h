#pragma once
// Cuts the insets of a "FaceInset" package out of the frame: each inset's
// region is drawn (premultiplied, fading to transparent over its rim) into a
// texture of its own, cropped and turned upright, and published in the
// effect's render cache under the inset's key with its placement matrix.  An
// inset that cannot be placed this frame publishes a transparent 1 x 1
// texture, or, with ctrlOut, keeps its last entry.
//
// The filter draws nothing into the chain: its targets receive its input.
// Frame thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/base/RCResultTexture.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VRC {
class RenderState;
class Texture;
}  // namespace VRC

namespace VQE {

class FaceInsetConfig;
class RenderCache;

class FaceInsetFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceInsetCommon";
    static const char* const kInsetVertexShader;
    static const char* const kInsetFragmentShader;

    FaceInsetFilter();
    ~FaceInsetFilter() override;

    const char* getClassName() const override { return "FaceInsetFilter"; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void active(bool) override {}
    void initialize() override;
    // A new record replaces the one the geometry reads.
    void setParam(vqe_protocol_param_st* param) override;
    bool draw(VRC::CBundle& bundle) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void notifyAllTarget(VRC::CBundle& bundle) override;
    VRC::Texture* getOutputTexture() override { return m_inputTexture.get(); }

    int setIntensity(const float& value) {
        m_intensity = value;
        return 0;
    }
    float getIntensity() const { return m_intensity; }
    FaceInsetConfig* getConfig() const { return m_config.get(); }
    // Insets rendered by the last draw.
    int getLastRendered() const { return m_lastRendered; }

private:
    bool ensureInitialized();
    // Renders the current lists into a new w x h texture of `result`.
    bool renderInset(RCResultTexture* result, unsigned w, unsigned h);
    void publishTransparent(RCResultTexture* result);
    RenderCache* renderCache() const;
    int maxTextureSize() const;

    std::unique_ptr<FaceInsetConfig> m_config;
    float m_intensity = 1.0f;
    std::vector<VRC::Vec3> m_vertices;
    std::vector<VRC::Vec2> m_uvs;
    std::vector<float> m_alphas;
    std::vector<uint16_t> m_indices;
    VRC::Mat4 m_mvp = VRC::Mat4::IDENTITY;
    VRC::Mat4 m_info = VRC::Mat4::IDENTITY;
    VRC::SharePtr<VRC::RenderState> m_insetState;
    unsigned char m_emptyPixel[4] = {0, 0, 0, 0};
    std::map<std::string, VRC::SharePtr<RCResultTexture>> m_results;
    bool m_insetReady = false;
    int m_lastRendered = 0;
};

}  // namespace VQE
