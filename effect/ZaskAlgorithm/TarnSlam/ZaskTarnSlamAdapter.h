#pragma once
// The plane-tracking SLAM adapter: puts the SLAM node ("tarnSlam_0", fed by
// the blit) into the graph, picks the tracker version (and depth) from the
// effect's "AR" or "AR_Plane" file and sends it once per change, hands the
// frame's SLAM result to the AR effect data record ("zask_tarn_slam",
// "ar_pose_handle"), and turns a touch on a plane into a NewPlaneEvent.

#include <bitset>
#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class EffectManager;

class ZaskTarnSlamAdapter : public ZaskAdapterBase {
public:
    ZaskTarnSlamAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;

    void reset();
    // Keeps the first manager it is given.
    void attachManager(EffectManager* effectManager);
    // Reads the AR file the bundle names when it changed; answers whether
    // the version or the depth flag changed.
    bool updateConfigIfNeeded(const VRC::CBundle* bundle);
    void resetConfig();
    void setSlamVersion(int version);

    int getVersion() const { return m_version; }
    bool isDirty() const { return m_dirty; }
    bool withDepth() const { return m_withDepth; }

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    int m_version = 2;
    bool m_dirty = true;
    bool m_withDepth = false;
    std::bitset<128> m_arRequirement;
    std::string m_configPath;
    EffectManager* m_effectManager = nullptr;
};

void registerZaskTarnSlamAdapter();

}  // namespace VQE
