#include "algorithm_graph/Engine/ZaskCommand.h"

#include <utility>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"

namespace Zask {

ZaskSetNodeParamCommand::ZaskSetNodeParamCommand(std::string graphName, std::string nodeName, std::string paramName,
                                                 float value)
    : m_graphName(std::move(graphName)),
      m_nodeName(std::move(nodeName)),
      m_paramName(std::move(paramName)),
      m_floatValue(value) {}

ZaskSetNodeParamCommand::ZaskSetNodeParamCommand(std::string graphName, std::string nodeName, std::string paramName,
                                                 std::string value)
    : m_graphName(std::move(graphName)),
      m_nodeName(std::move(nodeName)),
      m_paramName(std::move(paramName)),
      m_isString(true),
      m_stringValue(std::move(value)) {}

bool ZaskSetNodeParamCommand::execute(AlgorithmService* service) {
    if (!service) return false;
    Graph* graph = service->getGraph(m_graphName);
    if (!graph) return false;
    GraphNode* node = graph->getNode(m_nodeName);
    if (!node) return false;
    return m_isString ? graph->setNodeStringParam(node, m_paramName, m_stringValue)
                      : graph->setNodeFloatParam(node, m_paramName, m_floatValue);
}

}  // namespace Zask
