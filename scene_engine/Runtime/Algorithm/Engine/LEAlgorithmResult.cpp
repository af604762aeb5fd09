#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"

#include "scene_engine/Runtime/Algorithm/Engine/ZaskBaseInterface.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"

namespace LustrinEngine {

bool isEmpty(const std::string& name) { return name.empty() || name == "nil"; }

ZaskBaseInterface::~ZaskBaseInterface() = default;

LEAlgorithmResult::~LEAlgorithmResult() = default;

void LEAlgorithmResult::addResult(int type, const SharePtr<Zask::ZaskBuffer>& buffer) { m_results[type] = buffer; }

void LEAlgorithmResult::addResultByName(const std::string& graphName, const std::string& nodeName,
                                        Zask::ZaskBuffer* buffer, int executeIndex, int type) {
    if (executeIndex < 0 || executeIndex > 1) return;
    if (m_resultsByName.size() < 2) m_resultsByName.resize(2);
    m_resultsByName[static_cast<size_t>(executeIndex)][graphName][nodeName][type] =
        SharePtr<Zask::ZaskBuffer>(buffer);
}

Zask::ZaskBuffer* LEAlgorithmResult::getResult(int type) const {
    auto found = m_results.find(type);
    return found == m_results.end() ? nullptr : found->second.get();
}

Zask::ZaskBuffer* LEAlgorithmResult::getResultByName(int executeIndex, const std::string& graphName,
                                                     const std::string& nodeName, int type) const {
    if (isEmpty(graphName) || isEmpty(nodeName)) return nullptr;
    if (executeIndex < 0 || static_cast<size_t>(executeIndex) >= m_resultsByName.size()) return nullptr;
    const auto& graphs = m_resultsByName[static_cast<size_t>(executeIndex)];
    auto graph = graphs.find(graphName);
    if (graph == graphs.end()) return nullptr;
    auto node = graph->second.find(nodeName);
    if (node == graph->second.end()) return nullptr;
    auto buffer = node->second.find(type);
    return buffer == node->second.end() ? nullptr : buffer->second.get();
}

void LEAlgorithmResult::clearResults() {
    m_results.clear();
    m_resultsByName.clear();
    m_wrappers.clear();
    m_wrappersByName.clear();
    // The other pass's faces belong to one frame; the face adapter hands
    // them over again on every second pass.
    m_otherPassFace = SharePtr<Zask::ZaskBuffer>();
}

ZaskBaseInterface* LEAlgorithmResult::getResultInterfaceByName(const std::string& graphName,
                                                               const std::string& nodeName, int type) const {
    if (isEmpty(graphName) || isEmpty(nodeName)) return nullptr;
    auto graph = m_wrappersByName.find(graphName);
    if (graph == m_wrappersByName.end()) return nullptr;
    auto node = graph->second.find(nodeName);
    if (node == graph->second.end()) return nullptr;
    auto wrapper = node->second.find(type);
    return wrapper == node->second.end() ? nullptr : wrapper->second.get();
}

}  // namespace LustrinEngine

namespace LustrinEngine {

LTG_CLASS_RTTI(LEAlgorithmResult, Object, "LEAlgorithmResult", "LustrinEngine::LEAlgorithmResult")

}  // namespace LustrinEngine
