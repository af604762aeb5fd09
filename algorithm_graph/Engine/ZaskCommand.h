#pragma once
// A queued change to a running algorithm service (a node parameter, for
// now).  Commands are made on any thread, queued by the scene engine's
// algorithm manager and executed on the frame thread against the service.

#include <string>

namespace Zask {

class AlgorithmService;

class ZaskCommand {
public:
    virtual ~ZaskCommand() = default;
    // Whether the service changed.
    virtual bool execute(AlgorithmService* service) = 0;
};

// Sets one float or string parameter of a node of a named graph.
class ZaskSetNodeParamCommand : public ZaskCommand {
public:
    ZaskSetNodeParamCommand(std::string graphName, std::string nodeName, std::string paramName, float value);
    ZaskSetNodeParamCommand(std::string graphName, std::string nodeName, std::string paramName, std::string value);

    bool execute(AlgorithmService* service) override;

    const std::string& graphName() const { return m_graphName; }
    const std::string& nodeName() const { return m_nodeName; }
    const std::string& paramName() const { return m_paramName; }
    bool isString() const { return m_isString; }
    float floatValue() const { return m_floatValue; }
    const std::string& stringValue() const { return m_stringValue; }

private:
    std::string m_graphName;
    std::string m_nodeName;
    std::string m_paramName;
    bool m_isString = false;
    float m_floatValue = 0.0f;
    std::string m_stringValue;
};

}  // namespace Zask
