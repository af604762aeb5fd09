#pragma once
// Switches the named nodes (or every node of a named type) on or off.

#include "algorithm_graph/Engine/Zask/Base/Command/ZaskCommand.h"

namespace Zask {

class ZaskEnableCmd : public ZaskCommand {
public:
    ZaskEnableCmd() : ZaskCommand(ZASK_COMMAND_ENABLE) {}

    static LustrinEngine::SharePtr<ZaskCommand> buildCommand(const std::string& graphName,
                                                             const std::string& nodeName, bool enable);

    bool getEnable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }

    bool execute(AlgorithmService* service) override;

private:
    bool executeOnGraph(Graph& graph) const;

    bool m_enable = true;
};

}  // namespace Zask
