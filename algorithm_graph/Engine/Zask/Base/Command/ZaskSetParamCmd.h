#pragma once
// Sets one int, float or string parameter of the named nodes (or of every node
// of a named type).  The key must be one the node's algorithm declares.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskCommand.h"

namespace Zask {

class GraphNode;

class ZaskSetParamCmd : public ZaskCommand {
public:
    ZaskSetParamCmd() : ZaskCommand(ZASK_COMMAND_SET_PARAM) {}

    static LustrinEngine::SharePtr<ZaskCommand> buildIntCommand(const std::string& graphName,
                                                                const std::string& nodeName,
                                                                const std::string& key, int64_t value);
    static LustrinEngine::SharePtr<ZaskCommand> buildFloatCommand(const std::string& graphName,
                                                                  const std::string& nodeName,
                                                                  const std::string& key, float value);
    static LustrinEngine::SharePtr<ZaskCommand> buildStrCommand(const std::string& graphName,
                                                                const std::string& nodeName,
                                                                const std::string& key, const std::string& value);

    AlgorithmParamType getParamType() const { return m_paramType; }
    const std::string& getParamKey() const { return m_paramKey; }
    int64_t getIntValue() const { return m_intValue; }
    float getFloatValue() const { return m_floatValue; }
    const std::string& getStrValue() const { return m_strValue; }

    bool execute(AlgorithmService* service) override;

private:
    bool executeOnGraph(Graph& graph) const;
    bool executeOnNode(Graph& graph, GraphNode* node) const;

    AlgorithmParamType m_paramType = PARAM_TYPE_INVALID;
    std::string m_paramKey;
    int64_t m_intValue = 0;
    float m_floatValue = 0.0f;
    std::string m_strValue;
};

}  // namespace Zask
