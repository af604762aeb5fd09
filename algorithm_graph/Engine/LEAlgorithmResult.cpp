#include "algorithm_graph/Engine/LEAlgorithmResult.h"

#include "algorithm_graph/Engine/LEAlgorithmManager.h"

namespace LustrinEngine {

void LEAlgorithmResult::addResult(int32_t key, Zask::ZaskBuffer* buffer) {
    if (!buffer) return;
    m_results[key] = SharePtr<Zask::ZaskBuffer>(buffer);
    if (m_owner) m_owner->recordExecuteTime(key, static_cast<float>(buffer->getRunTime()));
}

void LEAlgorithmResult::addResultByName(const std::string& graphName, const std::string& nodeName,
                                        Zask::ZaskBuffer* buffer, int32_t executeIndex,
                                        Zask::AlgorithmResultType resultType) {
    if (!buffer) return;
    NamedResult& entry = m_named[{graphName, nodeName}];
    entry.buffer = SharePtr<Zask::ZaskBuffer>(buffer);
    entry.executeIndex = executeIndex;
    entry.resultType = resultType;
}

void LEAlgorithmResult::clearResults() {
    m_results.clear();
    m_named.clear();
    // The other pass's faces belong to one frame; the face adapter hands
    // them over again on every second pass.
    m_otherPassFace = SharePtr<Zask::ZaskBuffer>();
}

Zask::ZaskBuffer* LEAlgorithmResult::getResult(int32_t type) const {
    auto found = m_results.find(type);
    return found == m_results.end() ? nullptr : found->second.get();
}

const LEAlgorithmResult::NamedResult* LEAlgorithmResult::getResultByName(const std::string& graphName,
                                                                         const std::string& nodeName) const {
    auto found = m_named.find({graphName, nodeName});
    return found == m_named.end() ? nullptr : &found->second;
}

}  // namespace LustrinEngine
