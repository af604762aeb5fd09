#include "effect/sensor/SensorRequirementProcessor.h"

#include <limits>

namespace VQE {

void SensorRequirementProcessor::appendRequirement(const SensorRequirement& requirement, uint64_t agent) {
    m_agents[agent].requirement |= requirement;
}

void SensorRequirementProcessor::removeRequirement(const SensorRequirement& requirement, uint64_t agent) {
    Agent& entry = m_agents[agent];
    entry.requirement.remove(requirement);
    if (entry.requirement == SensorTypeEmpty) m_agents.erase(agent);
}

void SensorRequirementProcessor::resetRequirement(const SensorRequirement& requirement, uint64_t agent) {
    m_agents[agent].requirement = requirement;
}

void SensorRequirementProcessor::setRefreshRate(const SensorRequirement& requirement, double rate, uint64_t agent) {
    m_agents[agent].rates[requirement.typeCode()] = rate;
}

bool SensorRequirementProcessor::getRate(const SensorRequirement& requirement, uint64_t agent, double& rate) const {
    rate = kNoRate;
    auto entry = m_agents.find(agent);
    if (entry == m_agents.end()) return false;
    auto found = entry->second.rates.find(requirement.typeCode());
    if (found == entry->second.rates.end()) return false;
    rate = found->second;
    return true;
}

bool SensorRequirementProcessor::getSuitableRate(const SensorRequirement& requirement, double& rate) const {
    bool any = false;
    double best = std::numeric_limits<double>::min();
    for (const auto& entry : m_agents) {
        auto found = entry.second.rates.find(requirement.typeCode());
        if (found == entry.second.rates.end()) continue;
        any = true;
        if (found->second > best) best = found->second;
    }
    if (any) rate = best;
    return any;
}

void SensorRequirementProcessor::removeRateConfig(const SensorRequirement& requirement, uint64_t agent) {
    auto entry = m_agents.find(agent);
    if (entry != m_agents.end()) entry->second.rates.erase(requirement.typeCode());
}

SensorRequirement SensorRequirementProcessor::getCurrentRequirements() const {
    SensorRequirement all;
    for (const auto& entry : m_agents) all |= entry.second.requirement;
    return all;
}

bool SensorRequirementProcessor::hasForceOpenAgent() const {
    for (const auto& entry : m_agents) {
        if (entry.second.forceOpen) return true;
    }
    return false;
}

}  // namespace VQE
