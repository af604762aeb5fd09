#include "algorithm_graph/Engine/Zask/Base/Command/ZaskEnableCmd.h"

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

namespace {
const char* const kSource = "zask/Engine/src/Zask/Base/Command/ZaskEnableCmd";
}

LustrinEngine::SharePtr<ZaskCommand> ZaskEnableCmd::buildCommand(const std::string& graphName,
                                                                 const std::string& nodeName, bool enable) {
    auto* command = new ZaskEnableCmd();
    command->setGraphName(graphName);
    command->setNodeName(nodeName);
    command->m_enable = enable;
    return LustrinEngine::SharePtr<ZaskCommand>(command);
}

bool ZaskEnableCmd::execute(AlgorithmService* service) {
    if (!service) {
        logCommandAssert("service", kSource, __LINE__);
        return false;
    }
    return forEachGraph(service, kSource, "graph", [this](Graph& graph) { return executeOnGraph(graph); });
}

bool ZaskEnableCmd::executeOnGraph(Graph& graph) const {
    auto type = ZaskAlgorithmTypeMap.find(getNodeName());
    if (type == ZaskAlgorithmTypeMap.end()) return graph.enableNode(getNodeName(), m_enable);
    bool any = false;
    for (const auto& entry : graph.getNodes()) {
        GraphNode* node = entry.second.get();
        if (node && node->getType() == type->second && graph.enableNode(node, m_enable)) any = true;
    }
    return any;
}

}  // namespace Zask
