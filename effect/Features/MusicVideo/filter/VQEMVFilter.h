#pragma once
// Renders one time range of a music video into the app's texture.
//
// The filter turns the current descriptor into a render graph over the
// features of the loaded template package: the app's input textures (wrapped,
// not copied) feed the features of the range's processors, which feed the
// postprocessors and finally the terminal texture wrapping the app's output.
// A second graph runs the template's preprocessors over one user input at a
// time.  Because a music-video frame is driven by seeks rather than by the
// camera, the filter runs the effect manager's frame steps itself.
//
// Owned by the music-video controller; lives as long as the effect manager.
// Frame thread only (the one owning the GL context).

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "effect/Features/MusicVideo/Utils/ReuseableRenderingGraphManager.h"
#include "effect/Features/MusicVideo/filter/MVNode.h"
#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "effect/api/vqe_effect_mv_types.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class CBundle;
class Texture;
class TextureManager;
}  // namespace VRC

namespace VQE {

class EffectManager;
class VQEBaseFeature;
class VQEProtocol;

// Music-video result codes of this filter.
enum VQEMVFilterCode : int {
    VQE_MV_ERROR_NO_EFFECT_MANAGER = -1009,
    VQE_MV_ERROR_PREPROCESS_INPUT = -1010,
    VQE_MV_ERROR_TERMINAL_TEXTURE = -1012,
};

// What the seek needs of the template's audio.
struct MVSeekAudioInfoST {
    int firstCurveCount = 0;
    int secondCurveCount = 0;
    int audioType = 0;
    float audioTimeLength = 0.f;
    float firstCurveValue = 0.f;
    float seekTime = 0.f;
    float secondCurveValue = 0.f;
};

class VQEMVFilter {
public:
    using NodePtr = std::shared_ptr<MVNode>;
    using TexturePtr = VRC::SharePtr<VRC::Texture>;
    using GraphManager = ReuseableRenderingGraphManager<TexturePtr, NodePtr, MVTextureFormat>;
    using FeatureMap = std::map<int, VQEBaseFeature*>;

    explicit VQEMVFilter(EffectManager* effectManager);
    VQEMVFilter();
    ~VQEMVFilter();
    VQEMVFilter(const VQEMVFilter&) = delete;
    VQEMVFilter& operator=(const VQEMVFilter&) = delete;

    // The effect holds exactly the features of the descriptor: 0, or -1 no
    // active effect, -2 a feature, -3 a preprocessor, -4 a postprocessor
    // could not be added.
    int refreshFeatures(FeatureMap& features, const MVDescriptor* descriptor);
    bool buildProcessorChainIfNeeded(FeatureMap& features, const MVDescriptor* descriptor,
                                     const vqe_mv_input_resource_st* inputs, int count, unsigned int outputTexture);
    int seekMV(double t, const vqe_mv_input_resource_st* inputs, int count, unsigned int outputTexture,
               const MVDescriptor* descriptor, const MVSeekAudioInfoST& audio);

    VRC::Texture* getInputTexture(int rid);
    VRC::Texture* getTextureWithRid(int rid, const vqe_mv_input_resource_st* inputs, int count);
    NodePtr getNode(VRC::Texture* texture, int rid);
    NodePtr getNode(VQEProtocol* protocol);
    void updateTextureNode(const vqe_mv_input_resource_st* inputs, int count);
    void clearUnusedTexturesForResouces(const vqe_mv_input_resource_st* inputs, int count);
    void driveGraph(Graph<NodePtr>& graph, VRC::CBundle& bundle);

    static std::string generateInputTextureName(int rid);
    static std::string generateInputTexturePreprocessedName(int rid);
    static int findResourcesIndexWithID(const vqe_mv_input_resource_st* inputs, int count, int rid);
    static MVResourceSt findMVResourceWithID(const std::vector<MVResourceSt>& resources, int rid);

    bool rtReuseEnabled() const { return m_enableRtReuse; }
    GraphManager& chainManager() { return m_chainManager; }
    GraphManager& preprocessManager() { return m_preprocessManager; }
    VRC::Texture* terminalTexture() const { return m_terminalTexture; }
    size_t imageNodeCount() const { return m_imageNodes.size(); }
    size_t renderingNodeCount() const { return m_renderingNodes.size(); }

private:
    int refreshFeaturesWidthDescriptor(FeatureMap& features, const MVDescriptor* descriptor);
    void initRenderingManager(GraphManager& manager, bool chain);
    VRC::TextureManager* textureManager() const;
    // "mvTerminalTex" wrapping the output texture at the given size.
    bool setTerminalTexture(unsigned int outputTexture, int width, int height);
    VRC::Texture* preprocessedTexture(int rid, int width, int height);
    VQEBaseFeature* activeFeatureAt(const std::string& path) const;

    EffectManager* m_effectManager = nullptr;
    double m_lastTimestamp = 0;
    GraphManager m_chainManager;
    GraphManager m_preprocessManager;
    std::unordered_map<uint64_t, std::shared_ptr<MVImageResourceNode>> m_imageNodes;
    std::unordered_map<uint64_t, std::shared_ptr<MVRenderingNode>> m_renderingNodes;
    std::unordered_map<uint64_t, int> m_protocolIds;
    bool m_enableRtReuse = false;
    VRC::Texture* m_terminalTexture = nullptr;
    std::vector<vqe_mv_input_resource_st> m_inputs;
    // The preprocess graph's terminal node and the texture it writes (set per input by the seek).
    NodePtr m_preprocessTerminal;
    VRC::Texture* m_preprocessOutput = nullptr;
};

}  // namespace VQE
