#pragma once
// A queued change to a running algorithm service: switch nodes on or off, or
// set a parameter of nodes.  Commands are built on any thread, queued by the
// scene engine's algorithm manager and executed on the frame thread against
// the service.  A command names its nodes by graph name (empty or "nil": every
// graph of the service) and by node: a node name, or an algorithm type name of
// ZaskAlgorithmTypeMap, which stands for every node of that type.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class AlgorithmService;
class Graph;

enum ZaskCommandType : int32_t {
    ZASK_COMMAND_ENABLE = 0,
    ZASK_COMMAND_SET_PARAM = 1,
};

class ZaskCommand : public LustrinEngine::RefBase {
public:
    ZaskCommandType getCommandType() const { return m_commandType; }
    const std::string& getGraphName() const { return m_graphName; }
    const std::string& getNodeName() const { return m_nodeName; }
    void setGraphName(const std::string& name) { m_graphName = name; }
    void setNodeName(const std::string& name) { m_nodeName = name; }

    // True when at least one node call succeeded.
    virtual bool execute(AlgorithmService* service) = 0;

protected:
    explicit ZaskCommand(ZaskCommandType type) : m_commandType(type) {}
    ~ZaskCommand() override = default;

    // The OR of `perGraph` over the named graph, or over every graph when the
    // name is empty.  A named graph the service lacks gives false, with the
    // assertion line `missingGraphAssert` at `source` when it is not null.
    bool forEachGraph(AlgorithmService* service, const char* source, const char* missingGraphAssert,
                      const std::function<bool(Graph&)>& perGraph) const;

private:
    ZaskCommandType m_commandType;
    std::string m_graphName;
    std::string m_nodeName;
};

// The empty-name test the bridge applies to graph and node names: "" and
// exactly "nil" (what a script sends for an omitted name).
bool isEmptyName(const std::string& name);

// The engine's assertion line with a fixed source name, at level 10 under
// "LE_GAME_TAG".
void logCommandAssert(const char* condition, const char* source, int line);

}  // namespace Zask
