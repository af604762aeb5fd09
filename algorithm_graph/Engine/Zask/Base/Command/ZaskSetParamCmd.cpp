#include "algorithm_graph/Engine/Zask/Base/Command/ZaskSetParamCmd.h"

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace Zask {

namespace {

const char* const kSource = "zask/Engine/src/Zask/Base/Command/ZaskSetParamCmd";

bool endsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

LustrinEngine::SharePtr<ZaskCommand> ZaskSetParamCmd::buildIntCommand(const std::string& graphName,
                                                                      const std::string& nodeName,
                                                                      const std::string& key, int64_t value) {
    auto* command = new ZaskSetParamCmd();
    command->setGraphName(graphName);
    command->setNodeName(nodeName);
    command->m_paramType = PARAM_TYPE_INT;
    command->m_paramKey = key;
    command->m_intValue = value;
    return LustrinEngine::SharePtr<ZaskCommand>(command);
}

LustrinEngine::SharePtr<ZaskCommand> ZaskSetParamCmd::buildFloatCommand(const std::string& graphName,
                                                                        const std::string& nodeName,
                                                                        const std::string& key, float value) {
    auto* command = new ZaskSetParamCmd();
    command->setGraphName(graphName);
    command->setNodeName(nodeName);
    command->m_paramType = PARAM_TYPE_FLOAT;
    command->m_paramKey = key;
    command->m_floatValue = value;
    return LustrinEngine::SharePtr<ZaskCommand>(command);
}

LustrinEngine::SharePtr<ZaskCommand> ZaskSetParamCmd::buildStrCommand(const std::string& graphName,
                                                                      const std::string& nodeName,
                                                                      const std::string& key,
                                                                      const std::string& value) {
    auto* command = new ZaskSetParamCmd();
    command->setGraphName(graphName);
    command->setNodeName(nodeName);
    command->m_paramType = PARAM_TYPE_STRING;
    command->m_paramKey = key;
    command->m_strValue = value;
    return LustrinEngine::SharePtr<ZaskCommand>(command);
}

bool ZaskSetParamCmd::execute(AlgorithmService* service) {
    if (!service) {
        logCommandAssert("service", kSource, __LINE__);
        return false;
    }
    // An unknown graph is no fault for a parameter: nothing is logged.
    return forEachGraph(service, kSource, nullptr, [this](Graph& graph) { return executeOnGraph(graph); });
}

bool ZaskSetParamCmd::executeOnGraph(Graph& graph) const {
    auto type = ZaskAlgorithmTypeMap.find(getNodeName());
    if (type == ZaskAlgorithmTypeMap.end()) {
        GraphNode* node = graph.getNode(getNodeName());
        return node ? executeOnNode(graph, node) : false;
    }
    bool any = false;
    // Every node of the type is set, also after one failed.
    for (const auto& entry : graph.getNodes()) {
        GraphNode* node = entry.second.get();
        if (node && node->getType() == type->second && executeOnNode(graph, node)) any = true;
    }
    return any;
}

bool ZaskSetParamCmd::executeOnNode(Graph& graph, GraphNode* node) const {
    if (m_paramType == PARAM_TYPE_INVALID) {
        logCommandAssert("m_paramType != PARAM_TYPE_INVALID", kSource, __LINE__);
        return false;
    }
    auto findIt = ZaskAlgorithmDescMap.find(node->getType());
    if (findIt == ZaskAlgorithmDescMap.end()) {
        logCommandAssert("findIt != ZaskAlgorithmDescMap.end()", kSource, __LINE__);
        return false;
    }
    const auto& keyMap = findIt->second.keys;
    auto findKey = keyMap.find(m_paramKey);
    if (findKey == keyMap.end()) {
        logCommandAssert("findKey != keyMap.end()", kSource, __LINE__);
        return false;
    }
    switch (m_paramType) {
        case PARAM_TYPE_STRING:
            // A path from a script is package content: it may not leave the
            // folder the node resolves it against.
            if (endsWith(m_paramKey, "path") && !VQEBasic::PackagePath::isContained(m_strValue)) {
                VQE_LOG(6, "ZaskSetParamCmd: refused path \"%s\" for %s: it leaves its folder", m_strValue.c_str(),
                        m_paramKey.c_str());
                return false;
            }
            graph.setNodeStringParam(node, m_paramKey, m_strValue);
            return true;
        case PARAM_TYPE_FLOAT:
            graph.setNodeFloatParam(node, m_paramKey, m_floatValue);
            return true;
        default:
            graph.setNodeIntParam(node, m_paramKey, m_intValue);
            return true;
    }
}

}  // namespace Zask
