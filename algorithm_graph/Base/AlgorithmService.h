#pragma once
// The one object through which a client runs algorithm graphs: it keeps the
// client's graphs, merges them when they changed, turns the merged graph into
// algorithms and algorithm nodes once per frame (prepare), runs the nodes of
// one merged sub-graph (execute) and hands out the results per execute index.
//
// Frame slots keep the groups and buffers of frames in flight apart;
// algorithms and algorithm nodes are shared by all slots through the merged
// graph and die when no slot uses them any more.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/AlgorithmMessage.h"
#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/DynamicMerge.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphMerger.h"
#include "algorithm_graph/Base/MergedGraph.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskID.h"
#include "algorithm_graph/Base/blit/LEBlitTypes.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class AlgorithmFrame;
class BufferContainer;
class ZaskAlgorithm;
class ZaskAlgorithmNode;
class ZaskAlgorithmPlatform;
class ZaskApplication;
class ZaskBlitterManager;
class ZaskBuffer;
class ZaskMidBuffer;
class ZaskResourceFinder;
class ZaskTextureManagerContainer;

struct ExecuteContext {
    std::string graphName;  // empty: the public groups
    std::string subGraphName;
    int32_t frameIndex = 0;
    int32_t executeIndex = 0;
    int32_t userValue = 0;  // handed to every node unchanged
    AlgorithmInputMap inputs;
    CommonIntParams intParams;
    CommonFloatParams floatParams;
    CommonStringParams stringParams;
};

// Counts how many nodes use each algorithm; the last user destroys it.
class AlgorithmUsedPool {
public:
    struct UsedInfo {
        LustrinEngine::SharePtr<ZaskAlgorithm> algorithm;
        int32_t useCount = 0;
    };

    explicit AlgorithmUsedPool(ZaskApplication* application) : m_application(application) {}
    LustrinEngine::SharePtr<ZaskAlgorithm> obtainAlgorithm(const ZaskAlgorithmConfig& config);
    void increaseUsedCount(ZaskAlgorithm* algorithm);
    void decreaseUsedCount(ZaskAlgorithm* algorithm);
    size_t size() const { return m_usedPool.size(); }

private:
    std::unordered_map<ZaskAlgorithm*, UsedInfo> m_usedPool;
    ZaskApplication* m_application;
};

class AlgorithmResourceManager {
public:
    explicit AlgorithmResourceManager(ZaskApplication* application) : m_pool(application) {}
    LustrinEngine::SharePtr<ZaskAlgorithm> obtainAlgorithm(const ZaskAlgorithmConfig& config) {
        return m_pool.obtainAlgorithm(config);
    }
    void increaseUsedCount(ZaskAlgorithm* algorithm) { m_pool.increaseUsedCount(algorithm); }
    void decreaseUsedCount(ZaskAlgorithm* algorithm) { m_pool.decreaseUsedCount(algorithm); }

private:
    AlgorithmUsedPool m_pool;
};

// Runs the nodes of one group, each after its sources of the same group.
class SimpleAlgorithmExecutor {
public:
    void setNodes(const std::vector<LustrinEngine::SharePtr<ZaskAlgorithmNode>>* nodes);
    void execute(const ExecuteContext& context, BufferContainer* container, ZaskBlitterManager* blitterManager);

private:
    void executeNode(const ZaskAlgorithmExecuteContext& context, ZaskAlgorithmNode* node);

    enum Mark : uint8_t { NONE = 0, VISITING = 1, EXECUTED = 2 };

    const std::vector<LustrinEngine::SharePtr<ZaskAlgorithmNode>>* m_nodes = nullptr;
    // Member node -> its index in the list; marks per index for the current run.
    std::unordered_map<ZaskAlgorithmNode*, size_t> m_members;
    std::vector<uint8_t> m_marks;
    std::unordered_set<ZaskAlgorithmNode*> m_cycleLogged;
};

class AlgorithmGroup : public LustrinEngine::RefBase {
public:
    void prepare(const std::vector<LustrinEngine::SharePtr<ZaskAlgorithmNode>>& nodes);
    void execute(const ExecuteContext& context, BufferContainer* container, ZaskBlitterManager* blitterManager);
    void reset(AlgorithmResourceManager* resourceManager, ZaskApplication* application);
    const std::vector<LustrinEngine::SharePtr<ZaskAlgorithmNode>>& getNodes() const { return m_nodes; }

protected:
    ~AlgorithmGroup() override;

private:
    std::vector<LustrinEngine::SharePtr<ZaskAlgorithmNode>> m_nodes;
    SimpleAlgorithmExecutor m_executor;
};

// Results of one execute index of one frame slot, looked up by graph and
// node name.
class AlgorithmResult : public LustrinEngine::RefBase {
public:
    AlgorithmResult(AlgorithmFrame* frame, BufferContainer* container) : m_frame(frame), m_container(container) {}
    ZaskBuffer* getImage(const std::string& graphName, const std::string& nodeName, uint32_t index) const;
    ZaskBuffer* getZaskBuffer(AlgorithmResultType type, const std::string& graphName, const std::string& nodeName,
                              uint32_t index) const;
    ZaskBuffer* getZaskBuffer(const std::string& graphName, const std::string& nodeName, uint32_t index) const;

private:
    AlgorithmFrame* m_frame;
    BufferContainer* m_container;
};

class AlgorithmMidResult : public LustrinEngine::RefBase {
public:
    AlgorithmMidResult(AlgorithmFrame* frame, BufferContainer* container) : m_frame(frame), m_container(container) {}
    ZaskMidBuffer* getZaskMidBuffer(AlgorithmResultType type, const std::string& graphName,
                                    const std::string& nodeName, uint32_t index) const;

private:
    AlgorithmFrame* m_frame;
    BufferContainer* m_container;
};

struct AlgorithmFramePrepareContext {
    const std::vector<LustrinEngine::SharePtr<Graph>>* graphs = nullptr;
    MergedGraph* mergedGraph = nullptr;
    int32_t executeCount = 0;
    AlgorithmResourceManager* resourceManager = nullptr;
    ZaskApplication* application = nullptr;
};

class AlgorithmFrame {
public:
    AlgorithmFrame() = default;
    ~AlgorithmFrame();
    AlgorithmFrame(const AlgorithmFrame&) = delete;
    AlgorithmFrame& operator=(const AlgorithmFrame&) = delete;

    // False when a merged input's source is missing; the slot then keeps its
    // previous groups, mapping and use counts.
    bool prepare(const AlgorithmFramePrepareContext& context);
    void execute(const ExecuteContext& context, ZaskBlitterManager* blitterManager);
    void reset(ZaskApplication* application, AlgorithmResourceManager* resourceManager);
    void release(ZaskApplication* application, AlgorithmResourceManager* resourceManager);
    AlgorithmResult* getResult(int32_t executeIndex) const;
    AlgorithmMidResult* getMidResult(int32_t executeIndex) const;
    void clearBufferContainer();
    ZaskID getNodeResultId(const std::string& graphName, const std::string& nodeName) const;
    size_t getBufferContainerCount() const { return m_bufferContainers.size(); }
    BufferContainer* getBufferContainer(int32_t executeIndex) const;
    std::unordered_set<ZaskAlgorithmNode*> getAlgorithmNodes() const;

private:
    using NodeMapping = std::unordered_map<std::string, LustrinEngine::SharePtr<ZaskAlgorithmNode>>;
    using GroupMap = std::unordered_map<std::string, LustrinEngine::SharePtr<AlgorithmGroup>>;

    std::unordered_map<std::string, NodeMapping> m_nodesMapping;
    GroupMap m_publicGroups;
    std::unordered_map<std::string, GroupMap> m_privateGroups;
    std::vector<LustrinEngine::SharePtr<BufferContainer>> m_bufferContainers;
    std::vector<LustrinEngine::SharePtr<AlgorithmResult>> m_algorithmResults;
    std::vector<LustrinEngine::SharePtr<AlgorithmMidResult>> m_algorithmMidResults;
};

class AlgorithmService {
public:
    struct InitConfig {
        int32_t frameCount = 1;
        ZaskResourceFinder* resourceFinder = nullptr;
        ZaskBlitterManager* blitterManager = nullptr;
        std::shared_ptr<ZaskTextureManagerContainer> textureContainer;
        std::string applicationName;
        std::string deviceName;
        void* userData = nullptr;
        DynamicMerge::NodeEqualFunc nodeEqualFunc = nullptr;
        DynamicMerge::NodeMergeFunc nodeMergeFunc = nullptr;
    };
    struct PrepareContext {
        int32_t frameIndex = 0;
        int32_t executeCount = 1;
    };
    using StageCallback = std::function<void(ZaskAlgorithm* algorithm, int32_t stage, uint32_t value)>;

    static std::unique_ptr<AlgorithmService> createService(const InitConfig& config);
    explicit AlgorithmService(const InitConfig& config);
    ~AlgorithmService();
    AlgorithmService(const AlgorithmService&) = delete;
    AlgorithmService& operator=(const AlgorithmService&) = delete;

    bool addGraph(const LustrinEngine::SharePtr<Graph>& graph);
    bool removeGraph(const std::string& name);
    Graph* getGraph(const std::string& name);
    const std::vector<LustrinEngine::SharePtr<Graph>>& getGraphs() const { return m_graphs; }
    bool setNodeEnable(const std::string& graphName, const std::string& nodeName, bool enabled);
    void markDirty();
    void refresh();
    bool prepare(const PrepareContext& context);
    void execute(const ExecuteContext& context);
    AlgorithmResult* getResult(int32_t frameIndex, int32_t executeIndex);
    AlgorithmMidResult* getMidResult(int32_t frameIndex, int32_t executeIndex);
    void resetResult(int32_t frameIndex);
    std::vector<int64_t> getAlgorithmTypes();
    std::unordered_set<ZaskAlgorithmNode*> getFrameAlgorithmNodes(int32_t frameIndex);
    bool setAppTimestamp(double timestamp);
    void setAlgorithmStageCallback(int32_t stage, StageCallback callback);
    void dispatchMessage(const AlgorithmMessage& message);
    void refreshRenderContext(const LEBlitterDescriptor& descriptor);
    LEBlitterDescriptor getBlitterDesc() const;
    void destroy();

    int32_t getFrameCount() const { return m_frameCount; }
    ZaskApplication* getApplication() const { return m_application; }
    MergedGraph* getMergedGraph() const { return m_mergedGraph.get(); }
    // The buffer container of a slot's execute index, null when there is none.
    BufferContainer* getBufferContainer(int32_t frameIndex, int32_t executeIndex) const;
    uint64_t getMergeCount() const { return m_mergeCount; }

private:
    bool validFrame(int32_t frameIndex) const { return frameIndex >= 0 && frameIndex < m_frameCount; }
    void installStageCallbacks();

    int32_t m_frameCount = 1;
    LustrinEngine::SharePtr<GraphMerger> m_merger;
    std::mutex m_mutex;
    std::vector<LustrinEngine::SharePtr<Graph>> m_graphs;
    bool m_dirty = true;
    LustrinEngine::SharePtr<MergedGraph> m_mergedGraph;
    std::vector<std::unique_ptr<AlgorithmFrame>> m_frames;
    ZaskApplication* m_application = nullptr;
    std::unique_ptr<ZaskAlgorithmPlatform> m_platform;
    std::unique_ptr<AlgorithmResourceManager> m_resourceManager;
    ZaskBlitterManager* m_blitterManager = nullptr;
    bool m_initialized = false;
    std::unordered_map<int32_t, StageCallback> m_stageCallbacks;
    uint64_t m_mergeCount = 0;
};

}  // namespace Zask
