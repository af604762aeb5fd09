#pragma once
// The tracking-AR adapter: puts the object-tracking node ("tracking_ar_0",
// fed by the blit) into the graph, feeds it the keys of the effect's
// "ObjectTrack" configuration file, turns a reset message (22) from the host
// into a one-frame reset pulse, and converts the pose and projection into
// algorithm_result_tracking_ar_st, published as "tracking_ar" and posted.
//
// `Update` runs on whatever thread the message centre delivers on; it only
// raises an atomic flag that the frame thread reads.  `initIntrinsicBuffer`
// serves an owner that has set the resource finder: it looks up the
// calibrated intrinsics of this device once.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"
#include "effect/effect_framework/algorithm/CalibratedIntrinsic.h"
#include "render_core/util/message/MessageCenter.h"

class ResourceFinder;

namespace VQE {

class ZaskTrackingArAdapter : public ZaskAdapterBase, public VRC::Receiver {
public:
    ZaskTrackingArAdapter();
    ~ZaskTrackingArAdapter() override;

    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    algorithm_internal_result_st* makeOldResult() override;
    // Message 22 with first argument 1 asks for a reset; answers whether the
    // message was one of ours.
    bool Update(unsigned int msgId, long first, long second, const char* text) override;

    bool initIntrinsicBuffer();
    void setResourceFinder(ResourceFinder* finder) { m_resourceFinder = finder; }
    const vqe_calibrated_intrinsic_st& intrinsic() const { return m_intrinsic; }

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    void applyConfigFile(Zask::Graph* graph, Zask::GraphNode* node, const std::string& path);

    std::mutex m_mutex;
    vqe_calibrated_intrinsic_st m_intrinsic;
    ResourceFinder* m_resourceFinder = nullptr;
    std::string m_configPath;
    std::atomic<bool> m_resetRequested{false};
    bool m_resetApplied = false;
};

void registerZaskTrackingArAdapter();

// The node parameters an "ObjectTrack" configuration text asks for.
struct TrackingArConfig {
    std::string modelPath;  // joined to the file's folder; empty when absent or refused
    std::vector<std::pair<std::string, int64_t>> ints;
    bool hasSmoothness = false;
    float smoothness = 0.0f;
};
// False when the text is no JSON.  `path` is the file's path: a model path
// that leaves its folder is refused with a log line.
bool parseTrackingArConfig(const std::string& text, const std::string& path, TrackingArConfig& out);

}  // namespace VQE
