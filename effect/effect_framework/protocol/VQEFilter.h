#pragma once
// The chain node that draws; the base of every feature filter.
//
// Per frame (processNewFrame): when switched on, check the required inputs
// and the render environment (either failing skips the frame: no drawing and
// no hand-over), apply the pipeline, copy the main input into the output (the
// blend pass, when needblend is set), draw, then hand the stage output to the
// targets.  A switched-off filter only hands its input on.
//
// Resources are loaded through the effect's asset system with a small status
// machine (checkResExistOrLoaded): 0 unchecked, 16 loading, 256 ready, 4096
// failed; 256 and 4096 are final.  Frame thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/res/ResourceManager.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Program;
class RenderObject;
class RenderState;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class AssetBase;
class AssetRequest;
class Image2DManager;

class VQEFilter : public VQEProtocol {
public:
    static constexpr int32_t RES_STATUS_UNCHECKED = 0;
    static constexpr int32_t RES_STATUS_LOADING = 16;
    static constexpr int32_t RES_STATUS_READY = 256;
    static constexpr int32_t RES_STATUS_FAILED = 4096;
    // Message id of a captured frame.
    static constexpr int MSG_CAPTURE = 37;

    VQEFilter();
    ~VQEFilter() override;

    // Added virtual operations.
    // Fills `request` with what the filter needs loaded; false: nothing to load.
    virtual bool getAssetRequest(const std::string& rootDir, AssetRequest& request);
    virtual void notifyInputTextureChange() {}
    virtual Image2DManager* getImage2DManager() const { return nullptr; }

    // Overrides.
    void render() override;
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override;
    void active(bool) override {}
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    void replaceInputTexture(VRC::Texture* texture, int32_t index) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void afterDraw(VRC::CBundle& bundle) override;
    void setStartTime(double t) override { m_startTime = t; }
    void setActiveTimeLength(double t) override { m_activeTimeLength = t; }

    void blendTexture();
    void initBlendShader();
    void setBlendType(uint8_t source, uint8_t target) {
        m_sourceColorSpace = source;
        m_targetColorSpace = target;
    }
    const std::string& getExtTag();
    bool getSyncLoadAssets() const;
    void clearMemoryCache();
    int32_t getResourceStatus() const { return m_resourceStatus; }
    ResourceManager& getResourceManager() { return m_resourceManager; }
    const std::vector<unsigned char>& getCaptureBuffer() const { return m_captureBuffer; }
    bool isInputReplaced() const { return m_inputReplaced; }

    // The blend pass's quad: two triangles, positions and texture coordinates.
    static const float kBlendPositions[18];
    static const float kBlendUVs[12];

protected:
    bool m_initialized = false;
    VRC::SharePtr<VRC::Texture> m_savedInputTexture;
    bool m_inputChanged = false;
    std::string m_className;
    int32_t m_resourceStatus = RES_STATUS_UNCHECKED;
    ResourceManager m_resourceManager;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    VRC::SharePtr<VRC::VertexIndexSource> m_vertexIndexSource;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    VRC::SharePtr<VRC::RenderState> m_blendRenderState;
    VRC::SharePtr<VRC::RenderObject> m_blendRenderObject;
    VRC::SharePtr<VRC::Program> m_blendProgram;
    bool m_blendInitialized = false;
    uint8_t m_targetColorSpace = 255;
    uint8_t m_sourceColorSpace = 255;
    std::string m_extTag;
    double m_startTime = 0.0;
    double m_activeTimeLength = 0.0;
    std::vector<std::pair<std::string, std::string>> m_processorKeys;
    std::shared_ptr<AssetBase> m_asset;

private:
    void capture();
    bool setUpBlendPass();
    static bool isSharedRenderTexture(VRC::Texture* texture);
};

}  // namespace VQE
