#pragma once
// The registry of adapters and the passes over them.
//
// Two process-wide tables: the requirement masks of every adapted algorithm
// type (fixed at load time; an adapter is asked for when the requirement
// holds every bit of one of its masks) and the creators of the adapter
// classes, registered once at load time by the adapter code through
// registerAdapterCreator (tests register scripted adapters the same way).
// Every pass walks the mask table in ascending type order.
//
// One manager per algorithm manager caches one adapter per type; adapters
// are made on first use.  The passes run on the frame thread; getAdapter may
// be called from any thread.

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace Zask {
class AlgorithmResult;
}

namespace VQE {

class AlgorithmManager;

using RequirementMask = std::bitset<128>;

// True when some mask has all its bits in the requirement.
bool matchRequirement(const VqeRequirement& requirement, const std::vector<RequirementMask>& masks);

class ZaskAlgorithmAdapterManager {
public:
    using Creator = std::function<std::shared_ptr<ZaskAdapterBase>()>;
    // Legacy records of one pipeline and execute index, by algorithm type.
    using OldResults = std::unordered_map<int32_t, std::unique_ptr<algorithm_internal_result_st>>;
    // Algorithm type -> whether it produced a result in the pipeline's last execution.
    using FrameInfo = std::unordered_map<int32_t, bool>;

    enum : int32_t {
        ALGORITHM_FACE = Zask::FACE,
        ALGORITHM_HAND = Zask::HAND,
        ALGORITHM_MATTING = Zask::MATTING,
        ALGORITHM_VIDEO_MATTING = Zask::VIDEO_MATTING,
        ALGORITHM_HEAD_SEG = Zask::HEAD_SEG,
        ALGORITHM_EXPRESSION_DETECT = Zask::EXPRESSION_DETECT,
        ALGORITHM_FACE_FITTING = Zask::FACE_FITTING,
        ALGORITHM_HAIR = Zask::HAIR,
        ALGORITHM_SLAM_TARN = Zask::SLAM_TARN,
        ALGORITHM_SKY_SEG = Zask::SKY_SEG,
        ALGORITHM_BUILDING_SEG = Zask::BUILDING_SEG,
        ALGORITHM_CLOTHES_SEG = Zask::CLOTHES_SEG,
        ALGORITHM_SCENE_NORMAL = Zask::SCENE_NORMAL,
        ALGORITHM_SKELETON = Zask::SKELETON,
        ALGORITHM_ACTION_DETECT = Zask::ACTION_DETECT,
        ALGORITHM_AVATAR_DRIVE = Zask::AVATAR_DRIVE,
        ALGORITHM_BLING = Zask::BLING,
        ALGORITHM_GAZE_ESTIMATION = Zask::GAZE_ESTIMATION,
        ALGORITHM_TEETH = Zask::TEETH,
        ALGORITHM_SCENE_RECOGNITION = Zask::SCENE_RECOGNITION,
        ALGORITHM_NAIL = Zask::NAIL,
        ALGORITHM_OBJECT_DETECT = Zask::OBJECT_DETECT,
        ALGORITHM_LAUGH_GAN = Zask::LAUGH_GAN,
        ALGORITHM_MUG = Zask::MUG,
        ALGORITHM_MEMOJI_MATCH = Zask::MEMOJI_MATCH,
        ALGORITHM_JOINTS1 = Zask::JOINTS1,
        ALGORITHM_JOINTS2 = Zask::JOINTS2,
        ALGORITHM_GROUND_SEG = Zask::GROUND_SEG,
        ALGORITHM_MANGA = Zask::MANGA,
        ALGORITHM_FACE_GAN = Zask::FACE_GAN,
        ALGORITHM_HDR_NET = Zask::HDR_NET,
        ALGORITHM_FACE_PET_DETECT = Zask::FACE_PET_DETECT,
        ALGORITHM_FACE_PART_BEAUTY = Zask::FACE_PART_BEAUTY,
        ALGORITHM_TRACKING_AR = Zask::TRACKING_AR,
    };

    // Registers the creator of a type's adapter class and answers the one it
    // replaces; an empty creator removes the entry.  Adapter code calls it
    // once at load time.
    static Creator registerAdapterCreator(Zask::AlgorithmType type, Creator creator);
    // Type -> masks, ascending.
    static const std::map<int32_t, std::vector<RequirementMask>>& requirementMaps();
    static bool hasCreator(Zask::AlgorithmType type);

    explicit ZaskAlgorithmAdapterManager(AlgorithmManager* algorithmManager);
    ~ZaskAlgorithmAdapterManager();
    ZaskAlgorithmAdapterManager(const ZaskAlgorithmAdapterManager&) = delete;
    ZaskAlgorithmAdapterManager& operator=(const ZaskAlgorithmAdapterManager&) = delete;

    // The cached adapter, made on first use; null when the type has no creator.
    ZaskAdapterBase* getAdapter(Zask::AlgorithmType type);
    // The adapter of the first type whose mask list holds exactly this mask.
    ZaskAdapterBase* getAdapter(const RequirementMask& mask);
    // A new instance for the mask's type, neither cached nor attached.
    std::shared_ptr<ZaskAdapterBase> makeAdapter(const RequirementMask& mask);

    Zask::GraphNode* createGraphNode(const VqeRequirement& requirement, Zask::AlgorithmType type, Zask::Graph* graph);
    // Dependencies first (deepest first), then the adapter's own node.
    Zask::GraphNode* createGraphNode(const VqeRequirement& requirement, ZaskAdapterBase* adapter, Zask::Graph* graph);
    void updateRequirement(Zask::Graph* graph, RequirementUpdateContext& context);
    void updateAdapterRequirement(ZaskAdapterBase* adapter, Zask::Graph* graph, RequirementUpdateContext& context);
    bool isSameParams(const VqeAlgorithmArrayExtParam& previous, const VqeAlgorithmArrayExtParam& current);
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo);
    bool setNodeStringParam(Zask::Graph* graph, const std::string& key, const std::string& value);
    void zask2OldAlgorithmResult(ConversionContext& context, OldResults& results);
    void zask2LEAlgorithmResult(const Zask::AlgorithmResult& result, LustrinEngine::LEAlgorithmResult& leResult,
                                const std::vector<LustrinEngine::SharePtr<Zask::Graph>>& graphs, FrameInfo& frameInfo);
    static std::string getDefaultNodeNameByType(int32_t type);
    AlgorithmManager* getAlgorithmManager() const { return m_algorithmManager; }

private:
    void createDependencies(const VqeRequirement& requirement, ZaskAdapterBase* adapter, Zask::Graph* graph,
                            std::vector<Zask::AlgorithmType>& path);
    bool routed(Zask::AlgorithmType type) const;
    std::mutex& oldResultMutex();

    AlgorithmManager* m_algorithmManager;
    int32_t m_sequenceCounter = 0;
    std::mutex m_mutex;
    std::unordered_map<int32_t, std::shared_ptr<ZaskAdapterBase>> m_adapters;
    // Guards the legacy records when there is no algorithm manager.
    std::mutex m_ownResultMutex;
};

std::string AlgorithmAdapterManagerGetDefaultNodeNameByType(int32_t type);

}  // namespace VQE
