#pragma once
// An adapter translates between the effect side and one algorithm type of
// the graph: when its requirement bits are asked for it creates (or finds)
// its node in the default graph with the nodes it depends on, sets the
// node's parameters from the frame's request, and converts the node's result
// buffers into its legacy record; when they are not, its node is disabled or
// removed.
//
// Adapters are made by the adapter manager (held by shared pointers, one per
// type and manager) and used on the frame thread.  They hold no graph
// objects: their nodes are found again by name each time.  Preconditions
// that fail log an assertion line and return the neutral value.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmContext.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {
class AlgorithmMidResult;
class AlgorithmResult;
class Graph;
class GraphNode;
class ZaskBuffer;
class ZaskMidBuffer;
}  // namespace Zask

namespace VQS {
class IEvent;
}

namespace VQE {

class ZaskAlgorithmAdapterManager;

class ZaskAdapterBase {
public:
    ZaskAdapterBase() = default;
    ZaskAdapterBase(const ZaskAdapterBase&) = delete;
    ZaskAdapterBase& operator=(const ZaskAdapterBase&) = delete;

    // Extra model files (paths relative to the model folder): points `out` at
    // a static array and answers its length; 0 leaves `out` untouched.
    virtual int getAdditionalResources(const char* const** out);
    virtual ~ZaskAdapterBase();
    virtual Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph);
    // True: the node stays (disabled) when the requirement goes away.
    virtual bool keepNodeAlive();
    virtual void removeNode(Zask::Graph* graph);
    virtual bool isSameParams(const VqeAlgorithmArrayExtParam& previous, const VqeAlgorithmArrayExtParam& current);
    virtual bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo);
    // The node key of an effect-level key; empty: not accepted.
    virtual std::string getParamKey(const std::string& key) const;
    virtual bool setNodeIntParam(Zask::Graph* graph, const std::string& key, int64_t value);
    virtual bool setNodeFloatParam(Zask::Graph* graph, const std::string& key, float value);
    virtual bool setNodeStringParam(Zask::Graph* graph, const std::string& key, const std::string& value);
    // A new legacy record of the adapter's type; the caller owns it.
    virtual algorithm_internal_result_st* makeOldResult() = 0;
    virtual bool hasAlgorithmCache();

    // Node creation with defaults: an existing node of the name is returned
    // as it is; otherwise an enabled node of the type, shared mode 1, in the
    // public sub-graph "calvorine_defaut_subgraph" (made when missing).
    static Zask::GraphNode* getOrCreateNode(Zask::Graph* graph, const std::string& name, Zask::AlgorithmType type);
    // The adapter's own node (from the virtual getOrCreateNode) linked behind
    // the default blit node; `nodeCheck` is the assertion text when the node
    // cannot be made.  A missing blit node leaves the node unlinked.
    Zask::GraphNode* getOrCreateNodeBehindBlit(const VqeRequirement& requirement, Zask::Graph* graph,
                                               const char* nodeCheck);
    // Links the default face node's output 0 into `input` of `node`; a
    // missing face node is asserted and leaves the input unlinked.
    static void linkFaceNode(Zask::Graph* graph, Zask::GraphNode* node, int32_t input);
    Zask::GraphNode* getOrCreateDepNode(const VqeRequirement& requirement, Zask::Graph* graph,
                                        Zask::AlgorithmType type);
    void updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context);
    bool zask2OldAlgorithmResult(ConversionContext& context);
    void enable(Zask::Graph* graph, bool flag);
    void enable(const std::vector<LustrinEngine::SharePtr<Zask::Graph>>& graphs, bool flag);
    bool isEnable(Zask::Graph* graph);
    Zask::ZaskBuffer* getZaskBuffer(const Zask::AlgorithmResult& result,
                                    const std::vector<LustrinEngine::SharePtr<Zask::Graph>>& graphs);
    Zask::ZaskMidBuffer* getZaskMidBuffer(const Zask::AlgorithmMidResult& result, Zask::Graph* graph);

    Zask::AlgorithmType getType() const { return m_type; }
    Zask::AlgorithmResultType getResultType() const { return m_resultType; }
    const std::vector<Zask::AlgorithmType>& getDependencies() const { return m_dependencies; }
    const std::string& getNodeName() const { return m_nodeName; }
    ZaskAlgorithmAdapterManager* getAdapterManager() const { return m_adapterManager; }
    void setAdapterManager(ZaskAlgorithmAdapterManager* manager) { m_adapterManager = manager; }

    // Posts a converted record's notification through the producer of the
    // context's effect manager (from outside the frame drain); false without one.
    static bool postNotification(const ConversionContext& context, const VQS::IEvent& event);

protected:
    virtual void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context);
    virtual bool _zask2OldAlgorithmResult(ConversionContext& context) = 0;

    Zask::AlgorithmType m_type = Zask::INVALID;
    Zask::AlgorithmResultType m_resultType = Zask::RESULT_INVALID;
    std::vector<Zask::AlgorithmType> m_dependencies;
    std::string m_nodeName;
    ZaskAlgorithmAdapterManager* m_adapterManager = nullptr;
};

}  // namespace VQE
