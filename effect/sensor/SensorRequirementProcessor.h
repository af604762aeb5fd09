#pragma once
// Per agent: the sensor kinds it needs, the rate it asked for per kind and
// whether it forces the sensors on.  Answers which kinds anybody needs and the
// rate a kind should run at (the highest asked).  No lock of its own: the
// owner serialises every call.

#include <cstdint>
#include <map>

#include "effect/sensor/SensorTypes.h"

namespace VQE {

class SensorRequirementProcessor {
public:
    struct Agent {
        SensorRequirement requirement;
        std::map<int, double> rates;
        bool forceOpen = false;
    };
    // What getRate answers for an agent or kind without a rate (single precision 0.0001).
    static constexpr double kNoRate = static_cast<double>(0.0001f);

    void appendRequirement(const SensorRequirement& requirement, uint64_t agent);
    // Clears the kinds; an agent left with none loses its whole entry.
    void removeRequirement(const SensorRequirement& requirement, uint64_t agent);
    void resetRequirement(const SensorRequirement& requirement, uint64_t agent);
    void setRefreshRate(const SensorRequirement& requirement, double rate, uint64_t agent);
    // Does not create an entry; kNoRate and false when there is no rate.
    bool getRate(const SensorRequirement& requirement, uint64_t agent, double& rate) const;
    // The highest rate any agent asked for the kind; `rate` untouched and false when none did.
    bool getSuitableRate(const SensorRequirement& requirement, double& rate) const;
    void removeRateConfig(const SensorRequirement& requirement, uint64_t agent);
    void removeOperationContext(uint64_t agent) { m_agents.erase(agent); }
    void removeAllAgents() { m_agents.clear(); }
    SensorRequirement getRequirements(uint64_t agent) { return m_agents[agent].requirement; }
    // The union of every agent's kinds, type code -1.
    SensorRequirement getCurrentRequirements() const;
    bool hasForceOpenAgent() const;
    void forceEnableForAgent(uint64_t agent) { m_agents[agent].forceOpen = true; }
    bool isContainContext(uint64_t agent) const { return m_agents.count(agent) != 0; }

private:
    std::map<uint64_t, Agent> m_agents;
};

}  // namespace VQE
